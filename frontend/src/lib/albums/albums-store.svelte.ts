import * as commands from '$lib/commands/albums';
import type { Album } from '$lib/commands/albums';
import { errorText } from '$lib/ipc';
import { insertAlbum } from './album-order';

export interface AlbumsCommands {
  list(): Promise<Album[]>;
  createManual(name: string): Promise<Album>;
  rename(id: string, name: string): Promise<unknown>;
  remove(id: string): Promise<unknown>;
}

const programCommands: AlbumsCommands = {
  list: commands.albumsList,
  createManual: commands.albumCreateManual,
  rename: commands.albumRename,
  remove: commands.albumDelete
};

/** The album list every screen reads (the Albums screen, the "Add to Album" menus). */
export class AlbumsStore {
  albums = $state.raw<Album[]>([]);
  loading = $state(false);
  creating = $state(false);
  loaded = $state(false);
  error = $state<string | null>(null);

  readonly #commands: AlbumsCommands;
  /** Runs after an album was deleted (the main screen leaves it when it is open). */
  onDeleted: (id: string) => void = () => {};

  constructor(albumCommands: AlbumsCommands = programCommands) {
    this.#commands = albumCommands;
  }

  async reload(): Promise<void> {
    this.loading = true;
    this.error = null;
    try {
      this.albums = await this.#commands.list();
    } catch (failure) {
      this.error = errorText(failure);
      throw failure;
    } finally {
      this.loading = false;
      this.loaded = true;
    }
  }

  async createManual(name: string): Promise<Album | null> {
    if (this.creating) return null;
    this.creating = true;
    this.error = null;
    try {
      const album = await this.#commands.createManual(name.trim());
      this.albums = insertAlbum(this.albums, album);
      return album;
    } catch (failure) {
      this.error = errorText(failure);
      return null;
    } finally {
      this.creating = false;
    }
  }

  /** Renames to the trimmed text; a blank text, or the name the album already has, changes nothing. */
  async renameAlbum(id: string, name: string): Promise<void> {
    const trimmed = name.trim();
    if (trimmed === '' || this.albums.some((album) => album.id === id && album.name === trimmed)) return;
    try {
      await this.#commands.rename(id, trimmed);
      this.albums = this.albums.map((album) => (album.id === id ? { ...album, name: trimmed } : album));
    } catch (failure) {
      this.error = errorText(failure);
    }
  }

  async deleteAlbum(id: string): Promise<void> {
    try {
      await this.#commands.remove(id);
      this.albums = this.albums.filter((album) => album.id !== id);
      this.onDeleted(id);
    } catch (failure) {
      this.error = errorText(failure);
    }
  }

  clearError(): void {
    this.error = null;
  }

  manualAlbums(): Album[] {
    return this.albums.filter((album) => album.kind === 'manual');
  }
}
