import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const hu: Viewing = {
  viewer: {
    dialogAriaLabel: 'Fotónézegető',
    closeAriaLabel: 'Nézegető bezárása',
    photoAlt: 'Fotó',
    loadingPhoto: 'Fotó betöltése…',
    fileMissing: 'Az eredeti fájl hiányzik a fotótár mappájából.',
    liveText: {
      overlayAriaLabel: 'Felismert szöveg',
      looking: 'Szöveg keresése…',
      none: 'Nem található szöveg',
      failed: 'Nem sikerült kiolvasni a szöveget. Próbáld újra.',
      runningElsewhere: 'A Live Text a(z) „{device}” gépen fut. Próbáld újra, ha végzett.'
    },
    toolbar: {
      liveTextAriaLabel: 'Élő szöveg be- és kikapcsolása',
      liveTextPhotosOnly: 'Az Élő szöveg fotókon működik',
      liveText: 'Élő szöveg',
      liveTextUnavailable: 'Állítsd be az Élő szöveget a Beállításokban',
      editPhoto: 'Fotó szerkesztése',
      editVideoTooltip: 'A videószerkesztés nem része az 1.0-nak',
      addToFavorites: 'Hozzáadás a kedvencekhez',
      removeFromFavorites: 'Eltávolítás a kedvencek közül',
      toggleInfo: 'Információs panel be- vagy kikapcsolása',
      toggleInfoTooltip: 'Információk',
      deletePhoto: 'Fotó törlése',
      deleteTooltip: 'Törlés',
      close: 'Nézegető bezárása',
      closeTooltip: 'Bezárás (Esc)'
    },
    edgeNav: {
      previous: 'Előző fotó',
      previousTooltip: 'Előző',
      next: 'Következő fotó',
      nextTooltip: 'Következő'
    },
    info: {
      heading: 'Információk',
      ariaLabel: 'Fotó adatai',
      filename: 'Fájlnév',
      captured: 'Készült',
      dimensions: 'Méretek',
      size: 'Fájlméret',
      tags: 'Címkék',
      tagsUnavailable: 'Ebben a verzióban nem érhető el',
      searchTag: 'Keresés erre: {name}',
      location: 'Hely',
      place: 'Helyszín',
      rawDataDamaged: 'A RAW képadatok sérültek; ez a fényképezőgép előnézete.'
    },
    exif: {
      make: 'Fényképezőgép gyártója',
      model: 'Fényképezőgép típusa',
      lens: 'Objektív',
      exposure: 'Záridő',
      aperture: 'Rekesz',
      iso: 'ISO',
      focalLength: 'Gyújtótávolság'
    },
    menu: {
      copyText: 'Szöveg másolása',
      showLiveText: 'Élő szöveg megjelenítése',
      hideLiveText: 'Élő szöveg elrejtése',
      recognizeTextAgain: 'Szöveg újbóli felismerése',
      copySubject: 'Téma másolása',
      exportSubject: 'Téma exportálása…',
      addToFavorites: 'Hozzáadás a kedvencekhez',
      removeFromFavorites: 'Eltávolítás a kedvencek közül',
      addToAlbum: 'Hozzáadás albumhoz',
      noAlbums: 'Nincs album',
      revealWindows: 'Megjelenítés az Intézőben',
      revealMac: 'Megjelenítés a Finderben',
      revealOther: 'Megjelenítés a fájlkezelőben',
      copyImage: 'Kép másolása',
      export: 'Exportálás…',
      deletePhoto: 'Fotó törlése'
    },
    video: {
      play: 'Lejátszás',
      pause: 'Szünet',
      playTooltip: 'Lejátszás (Szóköz)',
      pauseTooltip: 'Szünet (Szóköz)',
      mute: 'Némítás',
      unmute: 'Hang visszakapcsolása',
      muteTooltip: 'Némítás (M)',
      unmuteTooltip: 'Hang visszakapcsolása (M)',
      enterPip: 'Kép a képben bekapcsolása',
      exitPip: 'Kép a képben kikapcsolása',
      pipTooltip: 'Kép a képben',
      enterFullscreen: 'Teljes képernyő',
      exitFullscreen: 'Kilépés a teljes képernyőből',
      fullscreenTooltip: 'Teljes képernyő (F)',
      seek: 'Tekerés',
      preparing: 'Lejátszás előkészítése…',
      buffering: 'Pufferelés…',
      loading: 'Videó betöltése…',
      playbackFailed: 'A videót nem sikerült lejátszani.',
      formatUnsupported: 'Ez a videóformátum ezen a rendszeren nem támogatott.'
    }
  },
  toast: {
    copiedText: 'Szöveg másolva',
    couldNotCopyText: 'Nem sikerült másolni a szöveget. Próbáld újra.',
    selectingSubject: 'Téma kijelölése…',
    subjectCopied: 'Téma másolva',
    subjectExported: 'Téma exportálva',
    couldNotCopySubject: 'A témát nem sikerült másolni. Próbálja újra.',
    couldNotExportSubject: 'A témát nem sikerült exportálni. Próbálja újra.',
    addedToAlbum:
      '{count, plural, one {# fotó hozzáadva ide: {albumName}} other {# fotó hozzáadva ide: {albumName}}}',
    unknownAlbumName: 'album',
    couldNotAddToAlbum: 'Nem sikerült hozzáadni az albumhoz',
    copiedImage: 'Kép másolva',
    couldNotCopyImage: 'Nem sikerült a képet másolni',
    exportedPhotos: '{count, plural, one {# fotó exportálva} other {# fotó exportálva}}',
    exportedPhotosPartial:
      '{exported} / {total, plural, one {# fotó} other {# fotó}} exportálva — {failed} sikertelen',
    exportFailed: 'Az exportálás nem sikerült',
    couldNotUpdateFavorites: 'Nem sikerült módosítani a kedvenceket',
    setAsKeyPhoto: 'Borítókép beállítva',
    couldNotSetKeyPhoto: 'Nem sikerült beállítani a borítóképet',
    removedFromAlbum:
      '{count, plural, one {# fotó eltávolítva innen: {albumName}} other {# fotó eltávolítva innen: {albumName}}}',
    couldNotRemoveFromAlbum: 'Nem sikerült eltávolítani az albumból',
    deletedPhotos: '{count, plural, one {# fotó törölve} other {# fotó törölve}}',
    couldNotDelete: 'A törlés nem sikerült'
  },
  albums: {
    eyebrow: 'Albumok',
    countSubhead: '{count, plural, one {# album} other {# album}}',
    newAlbum: 'Új album',
    emptyTitle: 'Még nincs album.',
    emptyBody: 'Hozz létre albumot a fotóid rendezéséhez.',
    sort: {
      custom: 'Egyéni sorrend',
      nameAsc: 'Név A–Z',
      nameDesc: 'Név Z–A',
      newest: 'Legújabb elöl'
    },
    smartAlbumCaption: 'Intelligens album',
    assetCount: '{count, plural, one {# fotó} other {# fotó}}',
    renameAlbumAriaLabel: 'Album neve',
    loadingStatus: 'Betöltés…',
    backAriaLabel: 'Vissza az albumokhoz',
    fallbackName: 'Album',
    renameAlbum: 'Album átnevezése',
    deleteAlbum: 'Album törlése',
    emptyState: 'Még nincsenek fotók. Húzz ide fotókat a fotótárból a hozzáadásukhoz.',
    photoAriaLabel: 'Fotó',
    videoAriaLabel: 'Videó',
    deleteConfirmTitle: 'Törlöd a(z) „{name}” albumot?',
    deleteConfirmDescription: 'A fotók a fotótárban maradnak — csak az album törlődik.',
    cancel: 'Mégse',
    deleting: 'Törlés…',
    rename: 'Átnevezés',
    delete: 'Törlés',
    setCover: 'Beállítás borítóképként',
    removeFromAlbum: 'Eltávolítás az albumból',
    open: 'Megnyitás'
  },
  search: {
    title: 'Keresés a fotótárban',
    description: 'Keresés személyek, helyek, albumok és fotók között.',
    addTagPlaceholder: 'Címke hozzáadása vagy keresés…',
    inputPlaceholder: 'Fotók, személyek, helyek, albumok keresése…',
    dismissErrorAriaLabel: 'Bezárás',
    noMatches: 'Nincs találat.',
    groupPeople: 'Személyek',
    groupPlaces: 'Helyek',
    groupAlbums: 'Albumok',
    groupTags: 'Címkék',
    groupPhotos: 'Fotók',
    nothingLeft: 'Egyik további címke sem szűkíti tovább ezeket a fotókat.',
    kindVideo: 'videó',
    kindLive: 'élő',
    hintAddTag: 'címke hozzáadása',
    hintRemoveTag: 'utolsó eltávolítása',
    hintTheme: 'téma',
    searching: 'Keresés…',
    themesLabel: 'Témák',
    removeTag: '{name} eltávolítása',
    photosWithTags: '{count, plural, one {# fotón szerepel:} other {# fotón szerepel:}} {tags}'
  }
};

export default hu;
