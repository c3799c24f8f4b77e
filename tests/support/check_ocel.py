"""Checks an OCEL 2.0 JSON log against the standard's JSON schema and against what the standard
requires beyond it: unique ids, declared event and object types, declared attributes whose values
read as their declared type, relationships naming existing objects, RFC 3339 times.
Prints one line per problem; exit 0 when there is none, 1 otherwise, 2 when it cannot check.
   usage: check_ocel.py SCHEMA LOG"""
import json
import re
import sys

try:
    import jsonschema
except ImportError:
    print("python3 has no jsonschema module")
    sys.exit(2)

RFC3339 = re.compile(r"^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$")
VALUE_FORMS = {
    "string": lambda v: True,
    "time": lambda v: RFC3339.match(v) is not None,
    "integer": lambda v: re.fullmatch(r"-?\d+", v) is not None,
    "float": lambda v: re.fullmatch(r"-?\d+(\.\d+)?([eE][-+]?\d+)?", v) is not None,
    "boolean": lambda v: v in ("true", "false"),
}


def declared_types(types, kind, problems):
    declared = {}
    for t in types:
        if t["name"] in declared:
            problems.append(f"{kind} type {t['name']!r} declared twice")
        attributes = {}
        for a in t["attributes"]:
            if a["type"] not in VALUE_FORMS:
                problems.append(f"{kind} type {t['name']!r}: attribute {a['name']!r} of unknown type {a['type']!r}")
            attributes[a["name"]] = a["type"]
        declared[t["name"]] = attributes
    return declared


def check_attributes(where, attributes, declared, problems):
    for a in attributes:
        if a["name"] not in declared:
            problems.append(f"{where}: attribute {a['name']!r} not declared for its type")
        elif not VALUE_FORMS.get(declared[a["name"]], lambda v: True)(a["value"]):
            problems.append(f"{where}: attribute {a['name']!r} value {a['value']!r} is no {declared[a['name']]}")
        if "time" in a and not RFC3339.match(a["time"]):
            problems.append(f"{where}: attribute {a['name']!r} time {a['time']!r} is not RFC 3339")


def problems_of(log, schema):
    problems = [f"schema: {e.message} at {list(e.absolute_path)}"
                for e in jsonschema.Draft7Validator(schema).iter_errors(log)]
    if problems:
        return problems
    event_types = declared_types(log["eventTypes"], "event", problems)
    object_types = declared_types(log["objectTypes"], "object", problems)
    object_ids = set()
    for o in log["objects"]:
        if o["id"] in object_ids:
            problems.append(f"object id {o['id']!r} twice")
        object_ids.add(o["id"])
    event_ids = set()
    for e in log["events"]:
        where = f"event {e['id']!r}"
        if e["id"] in event_ids:
            problems.append(f"event id {e['id']!r} twice")
        event_ids.add(e["id"])
        if not RFC3339.match(e["time"]):
            problems.append(f"{where}: time {e['time']!r} is not RFC 3339")
        if e["type"] not in event_types:
            problems.append(f"{where}: type {e['type']!r} not declared")
        check_attributes(where, e.get("attributes", []), event_types.get(e["type"], {}), problems)
        for r in e.get("relationships", []):
            if r["objectId"] not in object_ids:
                problems.append(f"{where}: relationship to missing object {r['objectId']!r}")
    for o in log["objects"]:
        where = f"object {o['id']!r}"
        if o["type"] not in object_types:
            problems.append(f"{where}: type {o['type']!r} not declared")
        check_attributes(where, o.get("attributes", []), object_types.get(o["type"], {}), problems)
        for r in o.get("relationships", []):
            if r["objectId"] not in object_ids:
                problems.append(f"{where}: relationship to missing object {r['objectId']!r}")
    return problems


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    try:
        with open(sys.argv[2], encoding="utf-8") as f:
            log = json.load(f)
    except (OSError, ValueError) as e:
        print(f"not readable as JSON: {e}")
        return 1
    problems = problems_of(log, schema)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
