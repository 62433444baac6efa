import type en from './en';

type Shape<T> = { [K in keyof T]: T[K] extends string ? string : Shape<T[K]> };

/** A locale's catalogue: the English tree of keys, every leaf a message of its own. */
export type Catalogue = Shape<typeof en>;
