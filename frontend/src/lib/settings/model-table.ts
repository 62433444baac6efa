// The model files' download sizes and public sources, read from the table that the program's
// catalogue is generated from (mlrt/model_files.tsv), so that the screens name what a download
// fetches and where the same files are published.
import shippedTable from '../../../../mlrt/model_files.tsv?raw';

/** The inference runtime's library, installed from the package archive the download fetches. */
export const RUNTIME_LIBRARY = 'libonnxruntime.so.1';
export const RUNTIME_ARCHIVE = 'onnxruntime-node-1.30.0.tgz';

export interface ModelFileRow {
  file: string;
  bytes: number;
  /** A web address, "npm:NAME@VERSION" for a package, or null without a public source. */
  upstream: string | null;
}

export function modelTableRows(table: string = shippedTable): ModelFileRow[] {
  const rows: ModelFileRow[] = [];
  for (const line of table.split('\n')) {
    if (line.startsWith('#')) continue;
    const cells = line.split('\t');
    if (cells.length < 6 || !/^\d+$/.test(cells[2])) continue;
    rows.push({ file: cells[0], bytes: Number(cells[2]), upstream: cells[5] === '-' ? null : cells[5] });
  }
  return rows;
}

const shippedRows = modelTableRows();

function row(file: string, rows: ModelFileRow[]): ModelFileRow {
  const found = rows.find((candidate) => candidate.file === file);
  if (!found) throw new Error(`the model file table has no row for ${file}`);
  return found;
}

/** The size in bytes of a file of the table; a name the table lacks is a defect of the build. */
export function modelFileBytes(file: string, rows: ModelFileRow[] = shippedRows): number {
  return row(file, rows).bytes;
}

/** Where the file is published: its public address, or null. */
export function modelFileUpstream(file: string, rows: ModelFileRow[] = shippedRows): string | null {
  return row(file, rows).upstream;
}

/** What a download of these files fetches: each file's size, the runtime library's archive for it. */
export function downloadBytes(files: readonly string[], rows: ModelFileRow[] = shippedRows): number {
  return files.reduce((sum, file) => sum + modelFileBytes(file === RUNTIME_LIBRARY ? RUNTIME_ARCHIVE : file, rows), 0);
}

/** The npm page of a package source ("npm:NAME@VERSION"), for a person to open. */
export function npmPackagePage(upstream: string): string | null {
  const match = /^npm:((?:@[^/@]+\/)?[^@]+)@(.+)$/.exec(upstream);
  return match ? `https://www.npmjs.com/package/${match[1]}/v/${match[2]}` : null;
}

/** The repository page at the pinned revision of a Hugging Face file address (".../resolve/REV/FILE"). */
export function huggingFaceTree(upstream: string): string | null {
  const match = /^(https:\/\/huggingface\.co\/[^/]+\/[^/]+)\/resolve\/([^/]+)\//.exec(upstream);
  return match ? `${match[1]}/tree/${match[2]}` : null;
}
