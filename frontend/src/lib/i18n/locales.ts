/** The interface's locales, in the order of the language picker. */
export const LOCALES = ['en', 'de', 'it', 'fr', 'hu', 'ru', 'ja', 'zh'] as const;

export type Locale = (typeof LOCALES)[number];

export const FALLBACK_LOCALE: Locale = 'en';

/** Each locale under its own name. */
export const LOCALE_NAMES: Record<Locale, string> = {
  en: 'English',
  de: 'Deutsch',
  it: 'Italiano',
  fr: 'Français',
  hu: 'Magyar',
  ru: 'Русский',
  ja: '日本語',
  zh: '中文'
};

export function isLocale(value: unknown): value is Locale {
  return typeof value === 'string' && (LOCALES as readonly string[]).includes(value);
}

/**
 * The locale a page starts in: the stored choice when it is exactly one of the codes, else the
 * web view's language (whole, then its language part), else English.
 */
export function startingLocale(stored: string | null, preferred: string | undefined): Locale {
  if (isLocale(stored)) return stored;
  const tag = (preferred ?? '').toLowerCase();
  if (isLocale(tag)) return tag;
  const language = tag.split('-')[0];
  return isLocale(language) ? language : FALLBACK_LOCALE;
}

/** A tag and each shorter prefix of it, then the fallback, without repeats: de-AT, de, en. */
export function lookupChain(locale: string): string[] {
  const chain: string[] = [];
  const parts = locale.split('-');
  for (let length = parts.length; length > 0; length--) chain.push(parts.slice(0, length).join('-'));
  if (!chain.includes(FALLBACK_LOCALE)) chain.push(FALLBACK_LOCALE);
  return chain;
}

/** The plural categories each locale's messages give a branch for. */
export const PLURAL_CATEGORIES: Record<Locale, readonly string[]> = {
  en: ['one', 'other'],
  de: ['one', 'other'],
  it: ['one', 'other'],
  fr: ['one', 'other'],
  hu: ['one', 'other'],
  ru: ['one', 'few', 'many', 'other'],
  ja: ['other'],
  zh: ['other']
};
