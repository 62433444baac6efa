import { parse, TYPE, type MessageFormatElement } from '@formatjs/icu-messageformat-parser';
import { describe, expect, it } from 'vitest';

import en from './catalogues/en';
import de from './catalogues/de';
import it_ from './catalogues/it';
import fr from './catalogues/fr';
import hu from './catalogues/hu';
import ru from './catalogues/ru';
import ja from './catalogues/ja';
import zh from './catalogues/zh';
import { LOCALES, PLURAL_CATEGORIES } from './locales';
import { flatten, type MessageTree } from './lookup';

const catalogues: Record<string, MessageTree> = { en, de, it: it_, fr, hu, ru, ja, zh };
const english = flatten(en);

function pluralBranches(elements: MessageFormatElement[], found: Set<string>[] = []): Set<string>[] {
  for (const element of elements) {
    if (element.type === TYPE.plural || element.type === TYPE.select) {
      if (element.type === TYPE.plural) found.push(new Set(Object.keys(element.options)));
      for (const option of Object.values(element.options)) pluralBranches(option.value, found);
    } else if (element.type === TYPE.tag) {
      pluralBranches(element.children, found);
    }
  }
  return found;
}

function placeholders(message: string): string[] {
  const names = new Set<string>();
  const visit = (elements: MessageFormatElement[]) => {
    for (const element of elements) {
      if ('value' in element && typeof element.value === 'string' && element.type !== TYPE.literal)
        names.add(element.value);
      if ('options' in element) for (const option of Object.values(element.options)) visit(option.value);
    }
  };
  visit(parse(message, { ignoreTag: true }));
  return [...names].sort();
}

describe('message catalogues', () => {
  it('exist for every locale', () => {
    expect(Object.keys(catalogues).sort()).toEqual([...LOCALES].sort());
  });

  for (const locale of LOCALES) {
    describe(locale, () => {
      const messages = flatten(catalogues[locale]);
      const categories = PLURAL_CATEGORIES[locale];

      it('holds exactly the English keys', () => {
        const missing = [...english.keys()].filter((key) => !messages.has(key));
        const extra = [...messages.keys()].filter((key) => !english.has(key));
        expect({ missing, extra }).toEqual({ missing: [], extra: [] });
      });

      it('has messages that parse, with the English placeholders and every plural category', () => {
        for (const [key, message] of messages) {
          expect(message.trim(), key).not.toBe('');
          const elements = parse(message, { ignoreTag: true });
          expect(placeholders(message), key).toEqual(placeholders(english.get(key) ?? ''));
          for (const branches of pluralBranches(elements)) {
            for (const category of categories) expect(branches.has(category), `${key}: ${category}`).toBe(true);
          }
        }
      });

      it('uses no ASCII apostrophe, which quotes in message syntax', () => {
        for (const [key, message] of messages) expect(message.includes("'"), key).toBe(false);
      });
    });
  }
});

// The keys the screens ask for, read from their source: t('some.key' ...).
const sources = import.meta.glob(['/src/**/*.svelte', '/src/**/*.ts', '!/src/**/*.test.ts', '!/src/lib/i18n/catalogues/**'], {
  query: '?raw',
  import: 'default',
  eager: true
}) as Record<string, string>;

describe('keys used by the screens', () => {
  it('are all in the English catalogue', () => {
    const used = new Set<string>();
    for (const text of Object.values(sources)) {
      for (const match of text.matchAll(/\bt\(\s*'([A-Za-z0-9.-]+)'/g)) used.add(match[1]);
    }
    expect(used.size).toBeGreaterThan(40);
    expect([...used].filter((key) => !english.has(key))).toEqual([]);
  });
});
