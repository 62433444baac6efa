// The offline world map's build as the project build runs it: the wall time of each of three
// builds, the pack's size, and whether the three packs are the same bytes.
//   node bench/scripts/basemap_build_bench.mjs
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const script = join(import.meta.dirname, '../../scripts/basemap/build-basemap.mjs');
const scratch = mkdtempSync(join(tmpdir(), 'quillory-basemap-bench-'));
try {
  const digests = new Set();
  for (let run = 1; run <= 3; run++) {
    const out = join(scratch, `world-basemap-${run}.sqlite`);
    const started = process.hrtime.bigint();
    execFileSync(process.execPath, [script, '--out', out], { stdio: 'ignore' });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const bytes = readFileSync(out);
    digests.add(createHash('sha256').update(bytes).digest('hex'));
    console.log(`build ${run}: ${seconds.toFixed(2)} s, ${bytes.length} bytes`);
  }
  console.log(digests.size === 1 ? `same bytes every build: ${[...digests][0]}` : `DIFFERENT bytes: ${[...digests].join(' ')}`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
