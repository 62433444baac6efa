// The interface's command client as one script that a test loads into a page of the program,
// where it is `window.quilloryIpc`, to set up what the screens under test need.
import { build } from 'esbuild';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const frontend = resolve(dirname(fileURLToPath(import.meta.url)), '..');
let script;

export async function clientScript() {
  script ??= (
    await build({
      entryPoints: [join(frontend, 'src/lib/ipc/index.ts')],
      bundle: true,
      format: 'iife',
      globalName: 'quilloryIpc',
      write: false,
      logLevel: 'silent'
    })
  ).outputFiles[0].text;
  return script;
}

/** Calls a command from the page; rejects with the program's error text. */
export async function call(page, cmd, args = {}) {
  if (!(await page.evaluate(() => 'quilloryIpc' in window))) await page.addScriptTag({ content: await clientScript() });
  const outcome = await page.evaluate(
    async ([name, given]) => {
      const { invoke, ProgressChannel } = window.quilloryIpc;
      const prepared = { ...given };
      if ('onEvent' in prepared) prepared.onEvent = new ProgressChannel();
      try {
        return { ok: await invoke(name, prepared) };
      } catch (error) {
        return { error: typeof error === 'string' ? error : JSON.stringify(error) };
      }
    },
    [cmd, args]
  );
  if ('error' in outcome) throw new Error(`${cmd}: ${outcome.error}`);
  return outcome.ok;
}
