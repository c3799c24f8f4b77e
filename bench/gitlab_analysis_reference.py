#!/usr/bin/python3
"""The whole-history figures of one event log, written plainly in Python: json.load, then one
pass per figure as the analysis computes it (counts, means, medians, per-user tallies). The
benchmark times it against the analysis itself; it prints the figures so that a run can be read."""
import json
import re
import statistics
import sys
from datetime import datetime

MENTION = re.compile(r"@(\w+)")
STORED_TIME = "%Y-%m-%d %H:%M:%S.%f"


def seconds_between(start, end):
    return (datetime.strptime(end, STORED_TIME) - datetime.strptime(start, STORED_TIME)).total_seconds()


def has_assignee(info):
    return info["_assigne"] != "No assigne"


def first_assignment_seconds(issue):
    info = issue["_general_info"]
    for note in issue["_issue_notes"]:
        if note["_activity"] == "unassigned":
            return 0.0
        if note["_activity"] == "assigned to":
            return seconds_between(info["_creation_time"], note["_timestamp"])
    return 0.0 if has_assignee(info) else None


def median_and_mean(values):
    return (statistics.median(values), statistics.fmean(values)) if values else (None, None)


def figures(log):
    issues = log["_issues"]
    infos = [issue["_general_info"] for issue in issues]
    members = {member["username"]: member["name"] for member in log["_members"]}

    notes_counts = [info["_notes_count"] for info in infos]
    with_tasks = [info for info in infos if info["_has_tasks"] and info["_total_tasks"] > 0]
    descriptions = [info["_description"] for info in infos if info["_description"]]

    assigned = sum(1 for info in infos if has_assignee(info))
    were_assigned, unassigned = assigned, 0
    for issue in issues:
        if has_assignee(issue["_general_info"]):
            continue
        for note in issue["_issue_notes"]:
            if note["_activity"] in ("assigned to", "unassigned"):
                were_assigned += 1
                unassigned += note["_activity"] == "unassigned"
                break

    participants = {}
    for info in infos:
        for name in info["_participants"]:
            participants[name] = participants.get(name, 0) + 1
    per_issue = [len(info["_participants"]) for info in infos]

    features = {"time spent": 0, "changed time estimate": 0, "mentioned in commit": 0, "mentioned in issue": 0}
    for issue in issues:
        for note in issue["_issue_notes"]:
            if note["_activity"] in features:
                features[note["_activity"]] += 1
                break

    mentioned = {}
    for issue in issues:
        for note in issue["_issue_notes"]:
            for username in MENTION.findall(note["_content"]):
                if username in members:
                    key = (members[username], note["_activity"])
                    mentioned[key] = mentioned.get(key, 0) + 1

    events = {}
    for event in log["_user_events_statistic"]:
        on_note = event["_target_type"] in ("Note", "DiscussionNote")
        if event["_target_type"] == "Issue" or (on_note and event["_noteable_type"] == "Issue"):
            key = (event["_author"], event["_action_name"])
            events[key] = events.get(key, 0) + 1

    closing = [seconds_between(info["_creation_time"], info["_closing_time"]) for info in infos if info["_closing_time"]]
    assignment = [s for s in map(first_assignment_seconds, issues) if s is not None]

    return {
        "comments": sum(notes_counts),
        "issues_with_comments": sum(1 for count in notes_counts if count),
        "issues_with_tasks": len(with_tasks),
        "tasks": sum(info["_total_tasks"] for info in with_tasks),
        "completed_tasks": sum(info["_completed_tasks"] for info in with_tasks),
        "descriptions": len(descriptions),
        "mean_description_length": round(sum(map(len, descriptions)) / len(issues), 2),
        "still_assigned": assigned,
        "were_assigned": were_assigned,
        "unassigned": unassigned,
        "participants": len(participants),
        "participation": median_and_mean(per_issue),
        "features": features,
        "mentions": len(mentioned),
        "user_events": len(events),
        "closing_seconds": median_and_mean(closing),
        "assignment_seconds": median_and_mean(assignment),
    }


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as file:
        print(json.dumps(figures(json.load(file))))
