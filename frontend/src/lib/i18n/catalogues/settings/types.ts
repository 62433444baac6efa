import type settingsEn from './en';

type Shape<T> = { [K in keyof T]: T[K] extends string ? string : Shape<T[K]> };

/** The settings sections of a locale's catalogue: the English keys, every leaf its own text. */
export type SettingsCatalogue = Shape<typeof settingsEn>;
