// Sample analysis payloads for the browser tests, read from fixtures/.
import { readFileSync } from 'node:fs';
import path from 'node:path';

export const fixtureReader = (fixtureDir) => (name) => JSON.parse(readFileSync(path.join(fixtureDir, name), 'utf8'));

// A second project or period: the same shapes with other numbers.
export function variant(value, factor, name) {
  return JSON.parse(JSON.stringify(value), (key, v) => {
    if (typeof v === 'number' && key !== '_id' && key !== '_project_id' && key !== 'id') return Math.round(v * factor);
    if (name && key === '_project_name') return name;
    return v;
  });
}
