import type { BrowseCatalogue } from './types';

const items = '{count, plural, one {# elem} other {# elem}}';

const browseHu: BrowseCatalogue = {
  nav: {
    library: 'Fotótár',
    favorites: 'Kedvencek',
    memories: 'Emlékek',
    recents: 'Legutóbbiak',
    people: 'Személyek',
    albums: 'Albumok',
    map: 'Térkép',
    recentlyDeleted: 'Nemrég törölt',
    search: 'Keresés',
    import: 'Importálás…',
    settings: 'Beállítások',
    openSettings: 'Beállítások megnyitása',
    settingsTooltip: 'Beállítások',
    sidebarAriaLabel: 'A fotótár részei',
    mediaTypes: {
      label: 'Médiatípusok',
      videos: 'Videók',
      selfies: 'Szelfik',
      portrait: 'Portré',
      panoramas: 'Panorámák',
      time_lapse: 'Időzített felvétel',
      slo_mo: 'Lassított',
      screenshots: 'Képernyőképek',
      screen_recordings: 'Képernyőfelvételek'
    },
    reorder: { moved: '{label} áthelyezve: {position}. hely a(z) {count} közül' }
  },
  chips: { browseModeAriaLabel: 'Nézet', all: 'Mind', days: 'Napok', months: 'Hónapok', years: 'Évek' },
  chrome: {
    expandSidebar: 'Oldalsáv megjelenítése',
    collapseSidebar: 'Oldalsáv elrejtése',
    expandSidebarTooltip: 'Oldalsáv megjelenítése ({keys})',
    collapseSidebarTooltip: 'Oldalsáv elrejtése ({keys})',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: 'Fotók idővonala',
    showMonthsAriaLabel: '{period} hónapjainak megjelenítése',
    showDaysAriaLabel: '{period} napjainak megjelenítése',
    showInAllAriaLabel: '{period} megjelenítése a Mind nézetben',
    openPhotoAriaLabel: 'Egy fotó megnyitása ebből: {period}',
    openPeriodAriaLabel: 'Az összes fotó megnyitása ebből: {period}',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, one {# fotó} other {# fotó}}',
    libraryBegins: 'Itt kezdődik a fotótárad.'
  },
  grid: {
    empty: {
      heading: 'Még nincsenek fotók.',
      body: 'Húzz egy fotókat tartalmazó mappát erre az ablakra, vagy importálj az alábbi gombbal az első adaghoz.'
    },
    loadingPhotos: 'Fotók betöltése…',
    nothingToShow: 'Nincs mit megjeleníteni.',
    photoGridAriaLabel: 'Fotórács, {count, plural, one {# fotó} other {# fotó}}',
    unknownDate: 'Ismeretlen',
    dateScrubberAriaLabel: 'Dátumcsúszka',
    tile: { photoAriaLabel: 'Fotó', videoAriaLabel: 'Videó', missingBadge: 'Hiányzik', editedTitle: 'Szerkesztve' },
    selectionBar: { selectedCount: '{count, number} kijelölve', clear: 'Törlés', clearAriaLabel: 'Kijelölés megszüntetése' }
  },
  recents: {
    eyebrow: 'Legutóbbiak',
    subhead: 'Nemrég hozzáadva — a legújabbak elöl.',
    today: 'Ma',
    yesterday: 'Tegnap',
    gridAriaLabel: 'Nemrég hozzáadott fotók, {count, plural, one {# fotó} other {# fotó}}',
    emptyState: 'Még semmi sincs itt. A hozzáadott fotók itt jelennek meg, a legújabbak elöl.'
  },
  recentlyDeleted: {
    eyebrow: 'Nemrég törölt',
    subhead: 'Az elemek 30 napig maradnak, aztán véglegesen törlődnek.',
    restore: 'Visszaállítás',
    deleteForever: 'Végleges törlés',
    selectHint: 'Jelölj ki fotókat a visszaállításhoz vagy törléshez.',
    restoreFailed: 'A visszaállítás nem sikerült — lehet, hogy az elem már véglegesen törlődött.',
    confirmTitle: 'Végleges törlés?',
    confirmDescription:
      '{count, plural, one {# fotó véglegesen törlődik a lemezről.} other {# fotó véglegesen törlődik a lemezről.}}',
    cancel: 'Mégse',
    confirmAction: 'Igen, végleges törlés',
    confirmDeleting: 'Törlés…',
    deletedFallback: 'Törölve',
    today: 'Ma',
    daysAgo: '{days, plural, one {# napja} other {# napja}}',
    tileAriaLabel: 'Törölt fotó',
    gridAriaLabel: 'Törölt fotók, {count, plural, one {# fotó} other {# fotó}}',
    emptyTitle: 'Nincsenek törölt elemek.',
    emptyBody: 'A fotótárból törölt fotók 30 napig itt maradnak.'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'Még nincsenek kedvencek.',
    emptyBody: 'Kattints egy fotó szívére, hogy itt tartsd.'
  },
  memories: {
    eyebrow: 'Ezen a napon',
    loadingStatus: 'Betöltés…',
    yearsAgo: '{years, plural, one {# éve} other {# éve}}',
    tilePhotoAriaLabel: 'Fotó',
    emptyTitle: 'Ma nincsenek emlékek.',
    emptyBody: 'A korábbi években ezen a napon készült fotók itt jelennek meg.'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'Még nincsenek videók.', body: 'Az importált videók itt jelennek meg. Húzz fájlokat bárhová a hozzáadáshoz.' },
      selfies: { title: 'Még nincsenek szelfik.', body: 'Az előlapi kamera fotóit importáláskor automatikusan felismerjük.' },
      portrait: { title: 'Még nincsenek portréfotók.', body: 'A Portré módban készült fotók importálás után itt jelennek meg.' },
      panoramas: { title: 'Még nincsenek panorámák.', body: 'A széles panorámafelvételek automatikusan ide kerülnek.' },
      time_lapse: { title: 'Még nincsenek időzített felvételek.', body: 'Az időzített felvételek itt jelennek meg, amikor importálod őket.' },
      slo_mo: { title: 'Még nincsenek lassított videók.', body: 'A nagy képkockasebességű felvételek itt jelennek meg, amikor importálod őket.' },
      screenshots: { title: 'Még nincsenek képernyőképek.', body: 'A képernyőképeket importáláskor felismerjük és ide gyűjtjük.' },
      screen_recordings: { title: 'Még nincsenek képernyőfelvételek.', body: 'A képernyőfelvételek itt jelennek meg, amikor importálod őket.' }
    }
  },
  import: {
    splitButton: {
      import: 'Importálás',
      importTitle: 'Fájlok importálása ({keys})',
      optionsAriaLabel: 'Importálási lehetőségek',
      importFiles: 'Fájlok importálása…',
      importFolder: 'Mappa importálása…'
    },
    picker: { filterName: 'Fotók és videók' },
    dropZone: { dropToImport: 'Engedd el az importáláshoz' },
    dialog: {
      titleCancelling: 'Megszakítás…',
      titleScanning: 'Fájlok keresése…',
      titleImporting: 'Importálás…',
      titleFinished: 'Az importálás véget ért',
      elapsedAriaLabel: 'Eltelt idő',
      progressAriaLabel: 'Az importálás állása',
      scanningStatus: 'Mappák átnézése…',
      statTotal: 'Összesen',
      statImported: 'Importálva',
      statRestored: 'Visszaállítva',
      statSkipped: 'Kihagyva',
      statOtherFiles: 'Egyéb fájlok',
      statFailed: 'Sikertelen',
      headingCancelled: 'Importálás megszakítva',
      headingFailure: 'Az importálás hibákkal ért véget',
      headingMixed: 'Importálás kész',
      listLabelImportedAndRestored: 'Importálva és visszaállítva',
      listLabelRestored: 'Visszaállítva',
      listLabelImported: 'Importálva',
      noFilesImported: 'Nem lett fájl importálva.',
      errorsHeading: 'Hibák',
      copyErrorsAriaLabel: 'Hibák másolása a vágólapra',
      copy: 'Másolás',
      copied: 'Másolva',
      otherFilesHeading: 'Egyéb fájlok',
      cancel: 'Megszakítás',
      hide: 'Elrejtés',
      close: 'Bezárás'
    },
    summary: {
      headingPhotosAndVideos:
        '{photos, plural, one {# fotó} other {# fotó}} és {videos, plural, one {# videó} other {# videó}} importálva',
      headingPhotos: '{count, plural, one {# fotó} other {# fotó}} importálva',
      headingVideos: '{count, plural, one {# videó} other {# videó}} importálva',
      headingRestored: '{count, plural, one {# fotó} other {# fotó}} visszaállítva',
      headingNothingImported: 'Semmi sem lett importálva',
      subtextImported: '{count, number} importálva',
      subtextRestored: '{count, number} visszaállítva',
      subtextFailed: '{count, number} sikertelen',
      subtextSkipped: '{count, number} kihagyva',
      subtextAlreadyInLibrary: '{count, number} már a fotótárban van',
      subtextOtherFiles: '{count, plural, one {# egyéb fájl} other {# egyéb fájl}}',
      subtextNotImported: '{count, number} nem lett importálva',
      subtextElapsed: 'Kész: {elapsed}'
    },
    importedList: {
      ariaLabel: 'Importált fájlok',
      defaultEmptyLabel: 'Várakozás az első fájlra…',
      restoredBadge: 'Visszaállítva',
      moreCount: '…és még {count}'
    },
    toast: { showDetails: 'Részletek' }
  },
  menu: {
    open: 'Megnyitás',
    edit: 'Szerkesztés',
    addToFavorites: 'Hozzáadás a kedvencekhez',
    removeFromFavorites: 'Eltávolítás a kedvencek közül',
    addToAlbum: 'Hozzáadás albumhoz',
    noAlbums: 'Nincsenek albumok',
    revealInFinder: 'Megjelenítés a Finderben',
    revealInExplorer: 'Megjelenítés az Intézőben',
    revealInFileManager: 'Megjelenítés a fájlkezelőben',
    copyImage: 'Kép másolása',
    export: 'Exportálás…',
    deletePhotos: '{count, plural, one {Fotó törlése} other {# fotó törlése}}',
    restorePhotos: '{count, plural, one {Fotó visszaállítása} other {# fotó visszaállítása}}',
    deletePhotosPermanently: '{count, plural, one {Fotó végleges törlése} other {# fotó végleges törlése}}'
  },
  toast: {
    couldNotReveal: 'A fájl nem jeleníthető meg a Finderben',
    couldNotRevealExplorer: 'A fájl nem jeleníthető meg az Intézőben',
    couldNotRevealFileManager: 'A fájl nem jeleníthető meg a fájlkezelőben',
    restoredPhotos: '{count, plural, one {# fotó visszaállítva} other {# fotó visszaállítva}}'
  },
  activity: {
    title: {
      cancelling: 'Megszakítás…',
      import: { running: 'Fotók importálása', done: 'Az importálás befejeződött', failed: 'Az importálás hibákkal fejeződött be' },
      faceScan: { running: 'Arcok keresése', done: 'A keresés befejeződött', failed: 'A keresés leállt' },
      ocrScan: { running: 'Szöveg olvasása a fotókon', done: 'A szövegindex elkészült', failed: 'A szövegindexelés leállt' },
      tagScan: { running: 'Jelenetek és tárgyak címkézése', done: 'A címkézés befejeződött', failed: 'A címkézés leállt' },
      faceCrops: { running: 'Arcelőnézetek élesítése', done: 'Az arcelőnézetek elkészültek', failed: 'Az arcelőnézetek leálltak' },
      modelDownload: { running: 'Modellek letöltése', done: 'A modellek telepítve', failed: 'A letöltés nem sikerült' },
      thumbnails: { running: 'Bélyegképek készítése', done: 'A bélyegképek elkészültek', failed: 'A bélyegképek hibákkal készültek el' },
      sync: { running: 'A könyvtár szinkronizálása', done: 'A könyvtár naprakész', failed: 'A szinkronizálás leállt' }
    },
    ring: { idle: 'Nincs háttérfolyamat', done: 'Minden feladat befejeződött', label: 'Tevékenység' },
    detail: { preparing: 'Előkészítés…', paused: 'Szüneteltetve szerkesztés közben', waitingForShare: 'Várakozás a megosztott mappára' },
    popover: { heading: 'Tevékenység', nothingRunning: 'Semmi sem fut', cancelAll: 'Összes megszakítása', show: 'Megjelenítés', cancelJob: '{job} megszakítása' }
  }
};

export default browseHu;
