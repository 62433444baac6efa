import { describe, expect, it } from 'vitest';
import { fileUrl } from './file-url';

// What the program's handlers do with the path segment.
function decodedPath(url: string, prefix: string): string {
  expect(url.startsWith(prefix)).toBe(true);
  return decodeURIComponent(url.slice(prefix.length));
}

describe('fileUrl', () => {
  it.each([
    ['/home/ana/Quillory Library/2026/IMG 0001.JPG', 'asset'],
    ['C:\\Users\\Ana\\Quillory Library\\IMG 0001.JPG', 'asset'],
    ['/lib/.quillory/thumbs/ab/abcd.webp', 'quillory-thumb'],
    ['/photos/%41 #1?&=+é.png', 'asset']
  ] as const)('round-trips %s through one encoded path segment', (path, protocol) => {
    const url = fileUrl(path, protocol);
    const segment = url.slice(`/${protocol}/`.length);
    expect(segment).not.toMatch(/[/\\: #?]/);
    expect(decodedPath(url, `/${protocol}/`)).toBe(path);
  });

  it('encodes every separator and the drive colon', () => {
    expect(fileUrl('C:\\a b/c', 'asset')).toBe('/asset/C%3A%5Ca%20b%2Fc');
    expect(fileUrl('/t.webp', 'quillory-thumb')).toBe('/quillory-thumb/%2Ft.webp');
  });
});
