// Runs every bench/*.bench.mjs in turn and prints their figures. A failing bench is
// reported but never stops the others: benchmarks measure, they do not judge.
import { readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const dossier = dirname(fileURLToPath(import.meta.url));
const filtre = process.argv[2];
const bancs = readdirSync(dossier)
  .filter((f) => f.endsWith('.bench.mjs') && (!filtre || f.includes(filtre)))
  .sort();
const echecs = [];
for (const banc of bancs) {
  console.log(`\n=== ${banc} ===`);
  const r = spawnSync(process.execPath, [join(dossier, banc)], { stdio: 'inherit', cwd: join(dossier, '..') });
  if (r.status !== 0) echecs.push(banc);
}
if (echecs.length) console.log(`\nBancs en échec : ${echecs.join(', ')}`);
