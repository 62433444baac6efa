import { IntlMessageFormat } from 'intl-messageformat';

import { lookupChain } from './locales';
import { findMessage, type MessageTree } from './lookup';

export type MessageValues = Record<string, string | number | boolean | Date | null | undefined>;

export interface TranslateOptions {
  values?: MessageValues;
  locale?: string;
  default?: string;
}

type Loader = () => Promise<MessageTree>;

/**
 * Catalogues by locale, the loaders of those not fetched yet, and the caches of found messages
 * and compiled formatters. Lookups never throw: a missing key falls back to English, then to the
 * given default or the key itself; a message that does not parse is shown as written.
 */
export class Translator {
  readonly #catalogues = new Map<string, MessageTree>();
  readonly #loaders = new Map<string, Loader[]>();
  readonly #messages = new Map<string, string>();
  readonly #formatters = new Map<string, IntlMessageFormat | null>();

  register(locale: string, catalogue: MessageTree): void {
    this.#catalogues.set(locale, catalogue);
  }

  registerLoader(locale: string, loader: Loader): void {
    const loaders = this.#loaders.get(locale) ?? [];
    loaders.push(loader);
    this.#loaders.set(locale, loaders);
  }

  /** Runs every loader the locale still has; resolves once its catalogue is in place. */
  async load(locale: string): Promise<void> {
    const loaders = this.#loaders.get(locale);
    if (!loaders) return;
    this.#loaders.delete(locale);
    const trees = await Promise.all(loaders.map((loader) => loader()));
    const merged: MessageTree = Object.assign({}, this.#catalogues.get(locale), ...trees);
    this.#catalogues.set(locale, merged);
    for (const key of [...this.#messages.keys()]) if (key.startsWith(`${locale}\u0000`)) this.#messages.delete(key);
  }

  hasPendingLoad(locale: string): boolean {
    return this.#loaders.has(locale);
  }

  translate(key: string, locale: string, options: TranslateOptions = {}): string {
    const message = this.#message(key, locale);
    if (message === undefined) {
      console.warn(`[i18n] no message "${key}" in ${lookupChain(locale).join(', ')}`);
      return options.default ?? key;
    }
    if (!options.values) return message;
    const formatter = this.#formatter(message, locale);
    if (!formatter) return message;
    try {
      return String(formatter.format(options.values));
    } catch (error) {
      console.warn(`[i18n] the message "${key}" could not be formatted`, error);
      return message;
    }
  }

  #message(key: string, locale: string): string | undefined {
    const cacheKey = `${locale}\u0000${key}`;
    const cached = this.#messages.get(cacheKey);
    if (cached !== undefined) return cached;
    for (const tag of lookupChain(locale)) {
      const catalogue = this.#catalogues.get(tag);
      const found = catalogue && findMessage(catalogue, key);
      if (found !== undefined) {
        this.#messages.set(cacheKey, found);
        return found;
      }
    }
    return undefined;
  }

  #formatter(message: string, locale: string): IntlMessageFormat | null {
    const cacheKey = `${locale}\u0000${message}`;
    if (this.#formatters.has(cacheKey)) return this.#formatters.get(cacheKey) ?? null;
    let formatter: IntlMessageFormat | null;
    try {
      formatter = new IntlMessageFormat(message, locale, undefined, { ignoreTag: true });
    } catch (error) {
      console.warn(`[i18n] the message "${message}" does not parse`, error);
      formatter = null;
    }
    this.#formatters.set(cacheKey, formatter);
    return formatter;
  }
}
