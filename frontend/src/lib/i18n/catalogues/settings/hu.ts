// The settings screen's messages, merged into the hu catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'Letöltés',
  installed: 'Telepítve',
  downloading: 'Letöltés…',
  cancel: 'Mégse',
  retry: 'Újra',
  index: 'Könyvtár indexelése'
};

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
    modelsHeading: 'Modellletöltések',
    models: {
      label: 'Modellszerver',
      placeholder: 'http://mirror-host:8000',
      builtin: 'Hagyd üresen a beépített szerverhez: {address}. A hálózatodon egy tükör ugyanezeket a fájlokat szolgálja ki; a Quillory README-je leírja, hogyan állíts be egyet.',
      environment: 'A Quillory a QUILLORY_MODELS_URL = {address} beállítással indult: a letöltések onnan jönnek, nem a fenti címről.',
      save: 'Mentés',
      saved: 'Elmentve. A következő letöltés már ezt használja.',
      invalid: 'A Quillory ezt a címet nem tudja használni:',
      saveFailed: 'Nem sikerült menteni a címet. Próbáld újra.'
    },
    services: {
      updatesLabel: 'Frissítési szolgáltatás',
      crashLabel: 'Összeomlás-jelentési szolgáltatás',
      placeholder: 'https://server.example',
      hint: 'Beépített címen nem fut ilyen szolgáltatás, ezért a Quillory egyet sem kérdez meg, amíg itt meg nem adod a címét.',
      environment: 'A Quillory a(z) {variable} = {address} beállítással indult: ez a cím érvényes, nem a fenti.',
      saved: 'Mentve.'
    },
    privacyHeading: 'Adatvédelem',
    updatesHeading: 'Frissítések',
    groupDescription: {
      library: 'Az egyetlen mappa a lemezen, amely a fotóidat és mindazt tartalmazza, amit az app tud róluk.',
      storage: 'Mennyi helyet foglalhatnak a bélyegképek ezen a számítógépen.',
      performance: 'Mennyit használ a Quillory ebből a számítógépből MI-re és importálásra. A változás a következő vizsgálattól vagy importálástól érvényes.',
      language: 'Az app nyelve. A fotóidat és a személyeknek adott neveket soha nem fordítja le.',
      theme: 'Kövesse a rendszert, vagy válassz egyet.',
      models: 'Honnan tölti le a Quillory az MI-modelleket és az offline térképet.',
      privacy: 'Mi hagyja el ezt a számítógépet, és csak ha te is akarod.',
      updates: 'Ha itt megadod egy frissítési szolgáltatás címét, a Quillory minden indításkor megkérdezi tőle a legújabb verziószámot. Rólad és a fotóidról semmit sem küld.'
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
      notYet: 'Még nincs szinkronizálva',
      pullFailed: 'Más számítógépek változásait nem sikerült alkalmazni. A következő szinkronizálás újra megpróbálja.',
      shareFailed: 'A megosztott mappa hibát jelzett. A változások ezen a számítógépen maradnak, amíg nem válaszol.',
      scanFailed: 'Néhány fájlt nem sikerült indexelni. A következő ellenőrzés újra megpróbálja.',
      scansWait: 'A megosztott mappa nem válaszol. Az ellenőrzések megvárják, amíg válaszol.'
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
      description: 'Ki van kapcsolva, amíg be nem kapcsolod. Összeomlás után a Quillory jelentést ment, és a következő indításkor elküldi a hibajelentő szolgáltatásának. A jelentés a hibát, a kódbeli helyét, az app verzióját és az operációs rendszert tartalmazza — soha nem a fotóidat, fájlneveidet vagy bármit, ami azonosít.',
      noService: 'Nincs beállítva összeomlás-jelentési szolgáltatás, ezért nem megy el jelentés. A jelentések küldéséhez add meg a szolgáltatás címét.'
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
      noService: 'Nincs beállítva frissítési szolgáltatás, ezért a Quillory egyet sem kérdez meg. A frissítések kereséséhez add meg a szolgáltatás címét.',
      check: 'Frissítések keresése',
      download: 'Letöltés'
    }
  },
  liveText: {
    intro: 'Elolvassa a fotóidon lévő szöveget, így kijelölheted a nézegetőben, és a benne lévő szavak alapján megtalálhatod a fotókat. Minden ezen a számítógépen fut.',
    status: '{scanned, plural, one {# fotó indexelve} other {# fotó indexelve}} · {pending, plural, one {# vár} other {# vár}}',
    setupHint: 'A kezdéshez tölts le egy nyelvi csomagot. A csomagokat egyszer kell letölteni, és ezen a számítógépen maradnak.',
    runtimeHint: 'Az első letöltés a {size} méretű felismerőmotort is telepíti.',
    pack: {
      latin: { name: 'Latin', description: 'Angol, német, francia, magyar, olasz, …' },
      cjk: { name: 'Kínai és japán', description: 'Egyszerűsített és hagyományos kínai, japán, angol' },
      cyrillic: { name: 'Cirill', description: 'Orosz, ukrán, bolgár, szerb, …' },
      size: '{size} letöltés'
    },
    ...modelButtons,
    indexing: 'Indexelés…',
    indexDescription: 'Elolvassa a szöveget minden olyan fotón, amelyet még nem olvasott el. Az aktivitásgyűrűből leállíthatod.',
    allIndexed: 'Minden fotó indexelve van.',
    indexFailed: 'Az indexelés leállt: {message}',
    newImportsNote: 'A mostantól importált fotók szövegét a program magától elolvassa.'
  },
  scenes: {
    intro: 'Felismeri, mi van a fotóidon és videóidon, például kutyák, strandok vagy születésnapok, hogy a keresés megtalálja őket. Minden ezen a számítógépen fut.',
    status: '{tagged, plural, one {# elem címkézve} other {# elem címkézve}} · {pending, plural, one {# vár} other {# vár}}',
    unavailable: 'A jelenetek és tárgyak ebben a verzióban nem érhetők el: a jelenetmodell és a címkék még nem jelentek meg.',
    setupHint: 'A kezdéshez töltsd le a modellt. Egyszer kell letölteni, és ezen a számítógépen marad.',
    runtimeHint: 'Az első letöltés a {size} méretű felismerőmotort is telepíti.',
    model: { name: 'Jelenetmodell', description: 'Körülbelül 200 jelenet és tárgy, az alkalmazás minden nyelvén kereshetők', size: '{size} letöltés' },
    ...modelButtons,
    indexDescription: 'Felcímkéz minden fotót és videót, amelynek még nincs címkéje. Bármikor leállíthatod.',
    allIndexed: 'Minden fel van címkézve.',
    indexFailed: 'Az indexelés leállt: {message}',
    newImportsNote: 'A mostantól importált fotókat és videókat a program magától felcímkézi.'
  }
};

export default hu;
