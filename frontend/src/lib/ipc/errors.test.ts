import { describe, expect, it } from 'vitest';
import { codedError, errorText } from './errors';

describe('codedError', () => {
  it.each([
    ['{"code":"not_a_library","message":"not a Quillory library: /x"}', { code: 'not_a_library', message: 'not a Quillory library: /x' }],
    ['{"code":"ml_running_elsewhere","device":"studio"}', { code: 'ml_running_elsewhere', device: 'studio' }],
    [{ code: 'unavailable', message: 'offline' }, { code: 'unavailable', message: 'offline' }],
    ['no library is currently open', null],
    ['{"message":"no code"}', null],
    ['{"code":7}', null],
    ['["code"]', null],
    ['null', null],
    [null, null]
  ])('reads %j', (error, expected) => {
    expect(codedError(error)).toEqual(expected);
  });
});

describe('errorText', () => {
  it.each([
    ['no library is open', 'no library is open'],
    [{ code: 'storage', message: 'disk full' }, 'disk full'],
    [new Error('boom'), 'boom'],
    [42, '42']
  ])('shows %j as %s', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
