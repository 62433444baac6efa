import en from './catalogues/en';
import { FALLBACK_LOCALE, LOCALES, startingLocale, type Locale } from './locales';
import type { MessageTree } from './lookup';
import { Translator, type MessageValues, type TranslateOptions } from './translator';
import { readText, writeText } from '$lib/storage/local-store';

export { LOCALES, LOCALE_NAMES, type Locale } from './locales';
export type { MessageValues } from './translator';

const LOCALE_KEY = 'quillory:locale';

const translator = new Translator();
translator.register(FALLBACK_LOCALE, en);

// The other catalogues are modules of their own, fetched the first time their locale is chosen.
const lazyCatalogues: Record<Exclude<Locale, 'en'>, () => Promise<{ default: MessageTree }>> = {
  de: () => import('./catalogues/de'),
  it: () => import('./catalogues/it'),
  fr: () => import('./catalogues/fr'),
  hu: () => import('./catalogues/hu'),
  ru: () => import('./catalogues/ru'),
  ja: () => import('./catalogues/ja'),
  zh: () => import('./catalogues/zh')
};
for (const [locale, load] of Object.entries(lazyCatalogues)) {
  translator.registerLoader(locale, async () => (await load()).default);
}

const wanted = startingLocale(
  readText(LOCALE_KEY),
  typeof navigator === 'undefined' ? undefined : navigator.language
);

const state = $state({ locale: FALLBACK_LOCALE as Locale });

let switching: Promise<void> = Promise.resolve();

async function makeCurrent(locale: Locale): Promise<void> {
  await translator.load(locale);
  state.locale = locale;
  if (typeof document !== 'undefined') document.documentElement.lang = locale;
}

/** Resolves once the starting locale's catalogue is in place. */
export const localeReady: Promise<void> = (switching = makeCurrent(wanted).catch((error) => {
  console.error(`[i18n] the ${wanted} catalogue could not be loaded`, error);
}));

/** The current locale; reading it inside a component makes that component follow changes. */
export function currentLocale(): Locale {
  return state.locale;
}

/** Stores the choice, loads the locale's catalogue and then switches every text to it. */
export function setLocale(locale: Locale): Promise<void> {
  if (!LOCALES.includes(locale)) return Promise.resolve();
  writeText(LOCALE_KEY, locale);
  switching = switching
    .then(() => makeCurrent(locale))
    .catch((error) => console.error(`[i18n] the ${locale} catalogue could not be loaded`, error));
  return switching;
}

/** The text of a catalogue key, formatted with `values` for the current (or given) locale. */
export function t(key: string, values?: MessageValues, options: Omit<TranslateOptions, 'values'> = {}): string {
  return translator.translate(key, options.locale ?? state.locale, { ...options, values });
}
