// The people screens' messages, merged into the hu catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'Személyek',
    addName: 'Név hozzáadása',
    cancel: 'Mégse',
    hidden: 'Rejtett',
    hiddenWithCount: 'Rejtett · {count, number}',
    hideThisPersonAriaLabel: 'Személy elrejtése',
    unhideThisPersonAriaLabel: 'Személy megjelenítése',
    personNameAriaLabel: 'A személy neve',
    photoUnit: '{count, plural, one {fotó} other {fotó}}',
    photographUnit: '{count, plural, one {fénykép} other {fénykép}}',
    scanning: 'Keresés…',
    unnamed: 'Névtelen',
    unnamedPerson: 'Névtelen személy',
    view: { ariaLabel: 'Nézet', grid: 'Rács', graph: 'Háló' },
    sort: { mostPhotos: 'Legtöbb fotó', fewestPhotos: 'Legkevesebb fotó', nameAsc: 'Név A–Z', nameDesc: 'Név Z–A' },
    empty: {
      title: 'Arcok, megtalálva.',
      body: 'A Quillory csendben átnézheti a fotótárat, és csoportosíthatja a benne szereplő személyeket. Semmi sem hagyja el a gépet — az arcfelismerés helyben fut, amikor a gép tétlen.',
      startScanning: 'Keresés indítása',
      fineprint: 'A keresést bármikor szüneteltetheted vagy leállíthatod a Beállításokban.',
      rescanPrompt: 'Már átnézted, de itt nincs semmi?',
      rescanEverything: 'Minden újrakeresése',
      unavailable: 'Az arcfelismerés nem érhető el.',
      reconsider: 'Mégis kérem'
    },
    error: { dismissAriaLabel: 'Hiba bezárása' },
    setup: {
      eyebrow: 'Kezdésként —',
      download: {
        title: 'Töltsd le innen a modelleket',
        body: 'A Quillory két fájlt ({size}) tölt le ide: {dir} — az arcfelismerő detektort és az arcbeágyazót. A gépeden maradnak, és ezek teszik lehetővé, hogy az arcfelismerés ezután teljesen offline fusson.',
        done: 'A modellek telepítve. Indíts egy keresést az arcok megtalálásához.',
        running: 'Modellek letöltése…',
        cancelling: 'Megszakítás…',
        cancel: 'Mégse',
        button: 'Modellek letöltése',
        retry: 'Újra',
        skipped: 'már telepítve',
        runtime: 'Az első letöltés a {size} méretű felismerőmotort is telepíti.',
        manualHint: 'Inkább kézzel csinálnád? Az alábbi lépések továbbra is működnek.',
        error: {
          network: 'A letöltés nem érte el a kiszolgálót. Ellenőrizd a kapcsolatot, és próbáld újra.',
          checksum: 'A(z) {file} szerveren lévő példánya nem a közzétett fájl: más bájtokat tartalmaz, ezért törlődött, és újra letöltve ugyanezeket a bájtokat kapod. Tedd a közzétett {file} fájlt a tükörre.',
          answered: 'A modellszerver {status} választ adott erre: {file}, ahelyett hogy elküldte volna. Ellenőrizd a címét a Beállítások › Modellletöltések alatt, és hogy minden modellfájl megvan-e rajta.',
          answeredEnvironment: 'A QUILLORY_MODELS_URL változóban megadott modellszerver ({address}) {status} választ adott erre: {file}, ahelyett hogy elküldte volna. Ellenőrizd a változó címét, és hogy minden modellfájl megvan-e a szerveren.',
          noServer: 'Nincs beállítva modellszerver: a beépített címen nem fut szolgáltatás. Állíts be egy tükröt a Quillory README „Models and the inference runtime” része szerint, és add meg a címét a Beállítások › Modellletöltések alatt.',
          disk: 'A modelleket nem sikerült lemezre írni. Ellenőrizd a szabad helyet és a mappa jogosultságait.'
        }
      },
      mirror: 'Vagy állíts be egy tükröt a modellekhez, ahogy a Quillory README-jében a „Models and the inference runtime” leírja, és add meg a címét a Beállítások › Modellletöltések alatt.',
      step1: { title: 'Telepítsd az ONNX Runtime-ot.', bodyBefore: 'Vedd ki a rendszerednek megfelelő libonnxruntime.so.1 fájlt ebből a csomagból:', bodyAfter: '.' },
      step2: { title: 'Töltsd le az arcmodelleket.', bodyBefore: 'Két fájl a(z)', bodyAfter: 'csomagból.' },
      step3: {
        titleBefore: 'Tedd őket ide:',
        titleAfter: '.',
        line: 'Tedd be őket úgy, ahogy vannak — nem kell átnevezni:',
        missingLabel: 'Még hiányzik:'
      },
      optOut: 'Inkább nem — elrejtés.'
    },
    grid: {
      subheadFound: '{count, plural, one {# személy található} other {# személy található}}',
      subheadNamed: '{count, plural, one {# elnevezett} other {# elnevezett}}',
      subheadHidden: '{count, plural, one {# rejtett} other {# rejtett}}',
      scanNew: '{count, plural, one {# új keresése} other {# új keresése}}',
      lookAgain: 'Újrakeresés',
      lookAgainTitle: 'Arcok újrafelismerése minden fényképen. Az elnevezett személyek megmaradnak.',
      showHiddenAriaLabel: 'Rejtett személyek megjelenítése',
      startOver: 'Újrakezdés',
      startOverTitle: 'Minden elnevezett személy és minden áthelyezett arc törlése, majd felismerés az elejétől.',
      scanningPlaceholder: 'A fotótár átnézése folyik — a személyek itt jelennek meg, ahogy előkerülnek.',
      closing: 'Mindenki, akit megtaláltál.',
      closingCount: '{count, plural, one {# személy} other {# személy}}'
    },
    scan: {
      groupingFaces: 'Arcok csoportosítása…',
      findingFaces:
        'Arcok keresése · {done, number} / {total, number} fénykép · {found, plural, =0 {még nincs új személy} one {# új személy} other {# új személy}}'
    },
    reset: {
      title: 'Újrakezded az arcfelismerést?',
      description:
        'Ez töröl minden elnevezett személyt, minden áthelyezett vagy szétválasztott arcot és minden felismert arcot — majd mindenkit újra felismer. A fotóid érintetlenek maradnak, de ez a munka nem vonható vissza.',
      confirm: 'Törlés és újrakeresés',
      confirming: 'Visszaállítás…'
    },
    tile: { renameAriaLabel: '{name} átnevezése' },
    menu: { rename: 'Átnevezés', hide: 'Elrejtés', unhide: 'Megjelenítés', merge: 'Egyesítés…', delete: 'Törlés' },
    detail: {
      backAriaLabel: 'Vissza a Személyekhez',
      merge: 'Egyesítés…',
      mergeAriaLabel: 'Egyesítés egy másik személlyel',
      hide: 'Elrejtés',
      unhide: 'Megjelenítés',
      delete: 'Törlés',
      deleteAriaLabel: 'Személy törlése',
      editNameAriaLabel: 'Név szerkesztése',
      photographsEyebrow: 'Fényképek',
      pullingPhotographs: 'Fényképek betöltése…',
      emptyTitle: 'Még nincs fénykép.',
      emptyBody: '— További importálás után keress újra, hogy ez a személy megteljen.',
      bulkBarAriaLabel: 'Kijelölt arcok',
      facesSelected: '{count, plural, one {# arc kijelölve} other {# arc kijelölve}}',
      clear: 'Törlés',
      moveTo: 'Áthelyezés ide…',
      firstPhotographed: 'Első fénykép'
    },
    faceTile: {
      openAriaLabel: 'Fotó megnyitása',
      missingThumb: 'nincs bélyegkép',
      selectAriaLabel: 'Arc kijelölése',
      moveAriaLabel: 'Áthelyezés másik személyhez',
      lowQualityTitle: 'Gyenge minőségű arc',
      setAsKeyPhotoToast: 'Beállítva fő fotóként'
    },
    faceMenu: {
      open: 'Fotó megnyitása',
      setCover: 'Beállítás fő fotóként',
      reassign: '{count, plural, one {Áthelyezés másik személyhez…} other {# arc áthelyezése másik személyhez…}}'
    },
    merge: {
      title: '{name} fotóinak áthelyezése ide…',
      description: 'Válaszd ki, kivel egyesüljenek ezek a fényképek.',
      searchPlaceholder: 'Személyek keresése',
      targetsAriaLabel: 'Egyesítési célok',
      noMatches: 'Nincs egyező személy.',
      confirm: 'Egyesítés vele: {name}',
      confirmDefault: 'Egyesítés'
    },
    reassign: {
      titleSingle: 'Arc áthelyezése ide…',
      titleMultiple: '{count} fotó áthelyezése ide…',
      description:
        '{count, plural, one {Válaszd ki, kit mutat valójában ez a fénykép, vagy hozz létre új személyt.} other {Válaszd ki, kit mutatnak valójában ezek a fényképek, vagy hozz létre új személyt.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# fénykép} other {# fénykép}} ·',
      currentlyIn: 'Jelenleg itt:',
      searchPlaceholder: 'Keresés vagy új személy elnevezése',
      createNew: 'Új személy létrehozása',
      createNewNamed: 'Új személy létrehozása: „{name}”',
      targetsAriaLabel: 'Áthelyezési célok',
      noMatches: 'Nincs egyező személy — hozz létre újat fent.',
      confirm: 'Áthelyezés ide: {name}',
      confirmDefault: 'Áthelyezés'
    },
    delete: {
      title: 'Törlöd: {name}?',
      titleDefault: 'ezt a személyt',
      description:
        'A fényképei a fotótárban maradnak — csak a csoportosítás szűnik meg. A következő keresés megpróbálja új személlyé csoportosítani őket.',
      confirm: 'Törlés',
      confirming: 'Törlés…'
    },
    graph: {
      ariaLabel:
        '{count, plural, one {# személy} other {# személy}} kapcsolati hálója. A rácsnézetben minden személy elérhető billentyűzettel.',
      noTies: 'Még nincs két személy, akik közös fényképen szerepelnének.',
      keyTitle: 'Egy szín olyan személyek köre, akik közös fényképeken szerepelnek',
      keyAroundPerson: '{name} köre · {count, number}',
      keyUnnamedCircle: 'Névtelen kör · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# fénykép} other {# fénykép}} · {tieCount, plural, one {# személlyel} other {# személlyel}}',
      fit: 'Illesztés',
      fitTitle: 'Mindenki elférjen az ablakban',
      zoomInTitle: 'Nagyítás',
      zoomOutTitle: 'Kicsinyítés'
    }
  },
  ml: {
    runningOn: 'Fut ezen: „{device}”.',
    notPublished: 'nem a közzétett fájl: töltsd le újra',
    notPublishedFiles: '{count, plural, one {{files}: nem a közzétett fájl, töltsd le újra.} other {{files}: nem a közzétett fájlok, töltsd le őket újra.}}'
  }
};

export default people;
