import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseHu from './browse/hu';
import viewing from './viewing/hu';
import editing from './editing/hu';
import places from './places/hu';
import people from './people/hu';
import settingsPart from './settings/hu';

const moveLeft = 'Kijelölés mozgatása balra';
const moveRight = 'Kijelölés mozgatása jobbra';
const moveUp = 'Kijelölés mozgatása felfelé';
const moveDown = 'Kijelölés mozgatása lefelé';
const moveToTrash = 'Kijelölés törlése (a Nemrég törölt közé kerül)';
const selectAll = 'Az összes fotó kijelölése';
const clearSelection = 'Kijelölés megszüntetése';
const zoomIn = 'Nagyítás';
const zoomOut = 'Kicsinyítés';
const zoomReset = 'Eredeti méret';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'A fotótár megnyitása…'
  },
  splash: {
    steps: {
      starting: 'A Quillory indítása',
      openLibrary: 'A fotótár megnyitása',
      migrateDatabase: 'A fotótár adatbázisának frissítése',
      repairDetails: 'A fotók adatainak javítása',
      loadLibraryData: 'Albumok és beállítások betöltése'
    },
    failures: {
      mainWindowUnresponsive:
        'A Quillory ablaka nem nyílt meg. Próbálja újra, vagy lépjen ki, és indítsa el újra a Quilloryt.',
      libraryInUse:
        'Ez a könyvtár már meg van nyitva egy másik Quillory-ablakban. Válts arra az ablakra, vagy zárd be, és próbáld újra.',
      libraryOpenFailed:
        'Nem sikerült megnyitni a fotótárat. Ellenőrizze, hogy a mappája elérhető-e, majd próbálja újra.',
      migrationFailed:
        'Nem sikerült frissíteni a fotótár adatbázisát. Ellenőrizze, hogy a mappája nem csak olvasható-e, majd próbálja újra.',
      loadFailed: 'Nem sikerült betölteni az albumokat és a beállításokat. Próbálja újra.'
    },
    versionLabel: 'Verzió: {version}',
    running: '{step}…',
    notNeeded: 'Nem szükséges',
    tryAgain: 'Újra',
    quit: 'Kilépés a Quilloryból',
    ended: 'A Quillory kilépett. Ezt a lapot bezárhatja.'
  },
  welcome: {
    heading: 'Üdvözöljük!',
    body: 'A fotói egyetlen egyszerű mappában vannak, amelyet bármikor böngészhet, menthet vagy áthelyezhet.',
    startFresh: 'Új kezdés',
    changeLocation: 'Hely módosítása…',
    createLibrary: 'Fotótár létrehozása',
    creatingLibrary: 'A fotótár létrehozása…',
    or: 'vagy',
    adoptFolder: 'Fotókat tartalmazó mappa használata…',
    adoptFolderHint: 'A fájlok maradhatnak a helyükön.',
    openExistingLibrary: 'Meglévő fotótár megnyitása…',
    openExistingHint: 'Válasszon egy korábban létrehozott Quillory-fotótárat.',
    notALibrary: 'Ez a mappa nem Quillory-fotótár.'
  },
  locate: {
    heading: 'A fotótár nem található',
    bodyBefore: 'A Quillory legutóbb itt nyitotta meg a fotótárat:',
    bodyAfter:
      '. Lehet, hogy a mappát áthelyezték vagy átnevezték, vagy egy le nem csatlakoztatott lemezen van.',
    locateLibrary: 'Fotótár megkeresése…',
    locating: 'Keresés…'
  },
  pathDialog: {
    fileTitle: 'Fájl megnyitása',
    filesTitle: 'Fájlok megnyitása',
    folderTitle: 'Mappa kiválasztása',
    saveTitle: 'Mentés másként',
    hint: 'Írd be a teljes elérési utat azon a számítógépen, amelyen a Quillory fut, /-rel kezdve.',
    hintSeveral: 'Írd be a teljes elérési utakat azon a számítógépen, amelyen a Quillory fut, soronként egyet, mindet /-rel kezdve.',
    pathLabel: 'Elérési út',
    pathsLabel: 'Elérési utak, soronként egy',
    open: 'Megnyitás',
    choose: 'Kiválasztás',
    save: 'Mentés',
    cancel: 'Mégse'
  },
  adopt: {
    title: 'Meglévő fotók hozzáadása',
    description: 'Ez a mappa lesz a fotótára. Válassza ki, mi történjen a benne lévő fájlokkal.',
    keepInPlace: 'A fájlok maradjanak a helyükön',
    keepInPlaceHint: 'A mappaszerkezet érintetlen marad. A fotók bekerülnek a katalógusba, de nem mozdulnak.',
    reorganize: 'Rendezés dátum szerinti mappákba',
    reorganizeHint:
      'A fájlok Év/Esemény mappákba kerülnek. Az ismétlődő fájlok a helyükön maradnak, és kimaradnak.',
    cancel: 'Mégse'
  },
  incompatible: {
    heading: 'Ez a fotótár nem kompatibilis',
    bodyBefore: 'A fotótár sémaverziója',
    bodyAfter:
      ', amelyet a Quillory e kiadása nem támogat. Ha a fotótár újabb, frissítse a Quilloryt a legújabb verzióra. Ha régebbi – akár egy régi v1-es fotótár –, ez a verzió csak új fotótárakat hoz létre, a régebbiek nem nyithatók meg.',
    openDifferentLibrary: 'Másik fotótár megnyitása…',
    opening: 'Megnyitás…',
    getLatestVersion: 'A legújabb verzió letöltése'
  },
  updates: {
    banner: {
      message: 'A Quillory {version} letölthető.',
      download: 'Letöltés',
      notNow: 'Most nem'
    }
  },
  crashReports: {
    banner: {
      message: 'Segít kijavítani az összeomlásokat? A jelentések a hibát írják le, a fotóit soha.',
      enable: 'Összeomlási jelentések küldése',
      notNow: 'Most nem'
    }
  },
  shortcuts: {
    dialogTitle: 'Billentyűparancsok',
    dialogDescription: 'A Quillory összes billentyűparancsa, aszerint csoportosítva, hogy hol működik.',
    close: 'Bezárás',
    surface: {
      global: 'Mindenhol',
      library: 'Fotótár',
      recents: 'Legutóbbiak',
      recentlyDeleted: 'Nemrég törölt',
      viewer: 'Megjelenítő',
      editor: 'Szerkesztő',
      search: 'Keresés'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Shift',
      delete: 'Delete',
      enter: 'Enter',
      escape: 'Esc',
      space: 'Szóköz',
      home: 'Home',
      end: 'End',
      pageUp: 'Page Up',
      pageDown: 'Page Down',
      arrowLeft: 'Balra',
      arrowRight: 'Jobbra',
      arrowUp: 'Fel',
      arrowDown: 'Le'
    },
    global: {
      search: 'Keresés a fotótárban',
      'toggle-sidebar': 'Oldalsáv megjelenítése vagy elrejtése',
      import: 'Fotók és videók importálása',
      'keyboard-map': 'Billentyűparancsok megjelenítése'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Ugrás az első fotóra',
      'jump-last': 'Ugrás az utolsó fotóra',
      'page-up': 'Görgetés egy oldallal feljebb',
      'page-down': 'Görgetés egy oldallal lejjebb',
      'open-viewer-enter': 'A megjelenítő megnyitása',
      'open-viewer-space': 'A megjelenítő megnyitása',
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    recents: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    'recently-deleted': {
      delete: 'Kijelölés törlése (előbb rákérdez)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'A megjelenítő bezárása',
      previous: 'Előző fotó',
      next: 'Következő fotó',
      first: 'Első fotó',
      last: 'Utolsó fotó',
      'toggle-info': 'Fotóadatok megjelenítése vagy elrejtése',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'A fotó teljes szövegének kijelölése (Élő szöveg)'
    },
    editor: {
      close: 'A szerkesztő bezárása',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'A kijelölt találat megnyitása',
      close: 'Keresés bezárása'
    }
  },
  progress: {
    counts: '{done, number}/{total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done}/{total}',
    durationMinutes: '{minutes, number} perc {seconds, number} mp',
    durationSeconds: '{seconds, number} mp'
  },
  library: {
    header: {
      libraryAt: 'Fotótár helye: {root}',
      assetCount: '{count, plural, one {# elem} other {# elem}}'
    },
    offlineBanner: 'A fotótár mappája nem érhető el. A módosítások ezen a számítógépen maradnak.'
  }
};

const hu: Catalogue = mergeCatalogueParts(browseHu, own, settingsPart, places, viewing, editing, people);

export default hu;
