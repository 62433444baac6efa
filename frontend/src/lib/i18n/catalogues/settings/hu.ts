// The settings screen's messages, merged into the hu catalogue.
import type { SettingsCatalogue } from './types';

const hu: SettingsCatalogue = {
  settings: {
    title: 'Beállítások',
    subhead: 'Quillory {version}',
    backToLibrary: 'Vissza a fotótárhoz',
    libraryHeading: 'Fotótár',
    storageHeading: 'Tárhely',
    performanceHeading: 'Teljesítmény',
    language: 'Nyelv',
    liveTextHeading: 'Élő szöveg',
    scenesHeading: 'Jelenetek és tárgyak',
    privacyHeading: 'Adatvédelem',
    updatesHeading: 'Frissítések',
    groupDescription: {
      library: 'Az egyetlen mappa a lemezen, amely a fotóidat és mindazt tartalmazza, amit az app tud róluk.',
      storage: 'Mennyi helyet foglalhatnak a bélyegképek ezen a számítógépen.',
      performance: 'Mennyit használ a Quillory ebből a számítógépből MI-re és importálásra. A változás a következő vizsgálattól vagy importálástól érvényes.',
      language: 'Az app nyelve. A fotóidat és a személyeknek adott neveket soha nem fordítja le.',
      theme: 'Kövesse a rendszert, vagy válassz egyet.',
      privacy: 'Mi hagyja el ezt a számítógépet, és csak ha te is akarod.',
      updates: 'A Quillory minden indításkor megkérdezi a frissítési szolgáltatásától a legújabb verziószámot. Rólad és a fotóidról semmit sem küld.'
    },
    locationLabel: 'Hely',
    locationCopy: 'Másolás',
    locationCopied: 'Másolva',
    locationCopyError: 'A helyet nem sikerült másolni. Próbáld újra.',
    healthLabel: 'A fotótár állapota',
    checkingStatus: 'Ellenőrzés…',
    checkNow: 'Ellenőrzés most',
    checkNowError: 'A fotótárat nem sikerült ellenőrizni — próbáld újra egy kicsit később.',
    backupHint: 'A fotótárad egyetlen mappa: {root}. Másold bárhová, hogy biztonsági mentést készíts a fotóidról, albumaidról, személyeidről és szerkesztéseidről.',
    health: {
      notCheckedYet: 'Még nincs ellenőrizve',
      today: 'ma',
      daysAgo: '{days, plural, one {# napja} other {# napja}}',
      outcomeOk: 'Rendben',
      outcomeProblem: 'Hibát talált',
      checked: 'Ellenőrizve: {when} · {outcome}'
    },
    sync: {
      label: 'Megosztott mappa',
      waiting: '{count, plural, one {# változás vár} other {# változás vár}}',
      justNow: 'Épp most szinkronizálva',
      minutesAgo: '{count, plural, one {# perce szinkronizálva} other {# perce szinkronizálva}}',
      hoursAgo: '{count, plural, one {# órája szinkronizálva} other {# órája szinkronizálva}}',
      daysAgo: '{count, plural, one {# napja szinkronizálva} other {# napja szinkronizálva}}',
      notYet: 'Még nincs szinkronizálva'
    },
    performance: {
      selectAriaLabel: 'Teljesítmény',
      auto: 'Automatikus',
      autoDescription: 'Takarékos legfeljebb 8 magos vagy 12 GB-nál kevesebb memóriájú gépeken, Teljes a nagyobbakon.',
      light: 'Takarékos',
      lightDescription: 'Két magot szabadon hagy neked. A vizsgálat és az importálás tovább tart.',
      full: 'Teljes',
      fullDescription: 'A számítógép nagy részét használja. A vizsgálat és az importálás hamarabb végez.',
      resolved: 'Automatikus ezen a gépen: {profile}, {cores, plural, one {# mag} other {# mag}}, {memory, number} GB',
      saveFailed: 'A teljesítményt nem sikerült menteni. Próbáld újra.'
    },
    storage: {
      cacheLabel: 'Bélyegkép-gyorsítótár',
      cacheDescription: 'A megosztott mappa bélyegképei ezen a gépen maradnak, így a görgetés gyors marad.',
      cacheEmpty: 'Még nincs tárolva semmi.',
      capacityAriaLabel: 'A bélyegkép-gyorsítótár mérete',
      localRoot: 'Ez a fotótár ezen a számítógépen van, így a Quillory közvetlenül olvassa a bélyegképeit.',
      saveFailed: 'A méretet nem sikerült menteni. Próbáld újra.'
    },
    crashReports: {
      label: 'Hibajelentések küldése',
      description: 'Ki van kapcsolva, amíg be nem kapcsolod. Összeomlás után a Quillory jelentést ment, és a következő indításkor elküldi a hibajelentő szolgáltatásának. A jelentés a hibát, a kódbeli helyét, az app verzióját és az operációs rendszert tartalmazza — soha nem a fotóidat, fájlneveidet vagy bármit, ami azonosít.'
    },
    theme: {
      label: 'Téma',
      selectAriaLabel: 'Téma választása',
      light: 'Világos',
      dark: 'Sötét',
      system: 'Rendszer'
    }
  },
  updates: {
    settings: {
      checking: 'Frissítések keresése…',
      upToDate: 'A Quillory {current} a legújabb verzió.',
      available: 'A Quillory {latest} letölthető. Neked a(z) {current} van.',
      failed: 'A Quillory frissítési szolgáltatása nem érhető el. Ellenőrizd a kapcsolatot, és próbáld újra.',
      check: 'Frissítések keresése',
      download: 'Letöltés'
    }
  },
  liveText: {
    intro: 'Elolvassa a fotóidon lévő szöveget, így kijelölheted a nézegetőben, és a benne lévő szavak alapján megtalálhatod a fotókat. Minden ezen a számítógépen fut.'
  },
  scenes: {
    intro: 'Felismeri, mi van a fotóidon és videóidon, például kutyák, strandok vagy születésnapok, hogy a keresés megtalálja őket. Minden ezen a számítógépen fut.'
  }
};

export default hu;
