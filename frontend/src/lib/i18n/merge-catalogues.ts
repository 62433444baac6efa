import type { MessageTree } from './lookup';

type Intersection<U> = (U extends unknown ? (part: U) => void : never) extends (part: infer I) => void ? I : never;

/**
 * One catalogue from the parts that the areas of the interface write: a section that several
 * parts fill is merged at every depth, so no part's keys hide another's. A message that two
 * parts both give is a mistake rather than an override, and throws with its key.
 */
export function mergeCatalogueParts<Parts extends MessageTree[]>(...parts: Parts): Intersection<Parts[number]> {
  const merged: MessageTree = {};
  for (const part of parts) mergeInto(merged, part, '');
  return merged as Intersection<Parts[number]>;
}

function mergeInto(target: MessageTree, part: MessageTree, prefix: string): void {
  for (const [segment, value] of Object.entries(part)) {
    const key = `${prefix}${segment}`;
    const existing = target[segment];
    if (typeof value === 'string') {
      if (existing !== undefined) throw new Error(`the catalogue key ${key} is given twice`);
      target[segment] = value;
      continue;
    }
    if (typeof existing === 'string') throw new Error(`the catalogue key ${key} is both a message and a section`);
    const section: MessageTree = existing ?? {};
    target[segment] = section;
    mergeInto(section, value, `${key}.`);
  }
}
