// The settings screen's messages, merged into the de catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'Herunterladen',
  installed: 'Installiert',
  downloading: 'Wird geladen…',
  cancel: 'Abbrechen',
  retry: 'Erneut versuchen',
  index: 'Mediathek indexieren'
};

const de: SettingsCatalogue = {
  settings: {
    title: 'Einstellungen',
    subhead: 'Quillory {version}',
    backToLibrary: 'Zurück zur Mediathek',
    libraryHeading: 'Mediathek',
    storageHeading: 'Speicher',
    performanceHeading: 'Leistung',
    language: 'Sprache',
    liveTextHeading: 'Live Text',
    scenesHeading: 'Szenen und Objekte',
    modelsHeading: 'Modell-Downloads',
    models: {
      label: 'Modellserver',
      placeholder: 'http://mirror-host:8000',
      builtin: 'Leer lassen für den eingebauten Server, {address}. Ein Spiegel in deinem Netzwerk liefert dieselben Dateien; wie du einen einrichtest, steht in der README von Quillory.',
      environment: 'Quillory wurde mit QUILLORY_MODELS_URL = {address} gestartet: Downloads kommen von dort, nicht von der Adresse oben.',
      save: 'Speichern',
      saved: 'Gespeichert. Der nächste Download verwendet sie.',
      invalid: 'Diese Adresse kann Quillory nicht verwenden:',
      saveFailed: 'Die Adresse konnte nicht gespeichert werden. Versuche es noch einmal.'
    },
    services: {
      updatesLabel: 'Update-Dienst',
      crashLabel: 'Absturzbericht-Dienst',
      placeholder: 'https://server.example',
      hint: 'Unter keiner eingebauten Adresse läuft ein solcher Dienst, daher fragt Quillory keinen, bis du hier seine Adresse eingibst.',
      environment: 'Quillory wurde mit {variable} = {address} gestartet: Diese Adresse gilt, nicht die obige.',
      saved: 'Gespeichert.'
    },
    privacyHeading: 'Datenschutz',
    updatesHeading: 'Updates',
    groupDescription: {
      library: 'Der eine Ordner auf der Festplatte mit deinen Fotos und allem, was die App über sie weiß.',
      storage: 'Wie viel Platz Miniaturen auf diesem Computer belegen dürfen.',
      performance: 'Wie viel dieses Computers Quillory für KI und Importe nutzt. Eine Änderung gilt ab dem nächsten Scan oder Import.',
      language: 'Die Sprache der App. Deine Fotos und die Namen, die du Personen gibst, werden nie übersetzt.',
      theme: 'Dem System folgen oder selbst wählen.',
      models: 'Woher Quillory seine KI-Modelle und die Offline-Karte lädt.',
      privacy: 'Was diesen Computer verlässt, und nur, wenn du es willst.',
      updates: 'Sobald hier die Adresse eines Update-Dienstes eingestellt ist, fragt Quillory ihn bei jedem Start nach der neuesten Versionsnummer. Nichts über dich oder deine Fotos wird gesendet.'
    },
    locationLabel: 'Speicherort',
    locationCopy: 'Kopieren',
    locationCopied: 'Kopiert',
    locationCopyError: 'Der Speicherort konnte nicht kopiert werden. Versuche es erneut.',
    healthLabel: 'Zustand der Mediathek',
    checkingStatus: 'Wird geprüft …',
    checkNow: 'Jetzt prüfen',
    checkNowError: 'Die Mediathek konnte nicht geprüft werden – versuche es gleich noch einmal.',
    backupHint: 'Deine Mediathek ist ein Ordner: {root}. Kopiere ihn an einen beliebigen Ort, um deine Fotos, Alben, Personen und Bearbeitungen zu sichern.',
    health: {
      notCheckedYet: 'Noch nicht geprüft',
      today: 'heute',
      daysAgo: '{days, plural, one {vor # Tag} other {vor # Tagen}}',
      outcomeOk: 'OK',
      outcomeProblem: 'Problem gefunden',
      checked: 'Geprüft {when} · {outcome}'
    },
    sync: {
      label: 'Geteilter Ordner',
      waiting: '{count, plural, one {# Änderung wartet} other {# Änderungen warten}}',
      justNow: 'Gerade eben abgeglichen',
      minutesAgo: '{count, plural, one {Vor # Min. abgeglichen} other {Vor # Min. abgeglichen}}',
      hoursAgo: '{count, plural, one {Vor # Stunde abgeglichen} other {Vor # Stunden abgeglichen}}',
      daysAgo: '{count, plural, one {Vor # Tag abgeglichen} other {Vor # Tagen abgeglichen}}',
      notYet: 'Noch nicht abgeglichen',
      pullFailed: 'Änderungen anderer Computer konnten nicht übernommen werden. Der nächste Abgleich versucht es erneut.',
      shareFailed: 'Der freigegebene Ordner hat einen Fehler gemeldet. Änderungen bleiben auf diesem Computer, bis er antwortet.',
      scanFailed: 'Einige Dateien konnten nicht aufgenommen werden. Der nächste Durchlauf versucht es erneut.',
      scansWait: 'Der freigegebene Ordner antwortet nicht. Durchläufe warten, bis er antwortet.'
    },
    performance: {
      selectAriaLabel: 'Leistung',
      auto: 'Automatisch',
      autoDescription: 'Sparsam auf Computern mit bis zu 8 Kernen oder unter 12 GB Arbeitsspeicher, Voll auf größeren.',
      light: 'Sparsam',
      lightDescription: 'Hält zwei Kerne für dich frei. Scans und Importe dauern länger.',
      full: 'Voll',
      fullDescription: 'Nutzt den Großteil dieses Computers. Scans und Importe sind schneller fertig.',
      resolved: 'Automatisch auf diesem Computer: {profile}, {cores, plural, one {# Kern} other {# Kerne}}, {memory, number} GB',
      saveFailed: 'Leistung konnte nicht gespeichert werden. Versuche es erneut.'
    },
    storage: {
      cacheLabel: 'Miniaturen-Cache',
      cacheDescription: 'Miniaturen aus dem geteilten Ordner bleiben auf diesem Computer, damit das Scrollen schnell bleibt.',
      cacheEmpty: 'Noch nichts gespeichert.',
      capacityAriaLabel: 'Größe des Miniaturen-Caches',
      localRoot: 'Diese Mediathek liegt auf diesem Computer, daher liest Quillory ihre Miniaturen direkt.',
      saveFailed: 'Die Größe konnte nicht gespeichert werden. Versuche es erneut.'
    },
    crashReports: {
      label: 'Absturzberichte senden',
      description: 'Aus, solange du es nicht einschaltest. Nach einem Absturz speichert Quillory einen Bericht und sendet ihn beim nächsten Start an seinen Dienst für Absturzberichte. Ein Bericht enthält den Fehler, die Stelle im Code, die App-Version und das Betriebssystem — nie deine Fotos, Dateinamen oder etwas, das dich erkennbar macht.',
      noService: 'Kein Absturzbericht-Dienst ist eingestellt, daher wird kein Bericht gesendet. Gib die Adresse des Dienstes ein, um Berichte zu senden.'
    },
    theme: {
      label: 'Erscheinungsbild',
      selectAriaLabel: 'Erscheinungsbild wählen',
      light: 'Hell',
      dark: 'Dunkel',
      system: 'System'
    }
  },
  updates: {
    settings: {
      checking: 'Suche nach Updates …',
      upToDate: 'Quillory {current} ist die neueste Version.',
      available: 'Quillory {latest} steht zum Download bereit. Du hast {current}.',
      failed: 'Der Update-Dienst von Quillory war nicht erreichbar. Prüfe deine Verbindung und versuche es erneut.',
      noService: 'Kein Update-Dienst ist eingestellt, daher fragt Quillory keinen. Gib die Adresse des Dienstes ein, um nach Updates zu suchen.',
      check: 'Nach Updates suchen',
      download: 'Herunterladen'
    }
  },
  liveText: {
    intro: 'Liest den Text in deinen Fotos, damit du ihn im Viewer markieren und Fotos nach ihren Wörtern finden kannst. Alles läuft auf diesem Computer.',
    status: '{scanned, plural, one {# Foto indexiert} other {# Fotos indexiert}} · {pending, plural, one {# wartet} other {# warten}}',
    setupHint: 'Lade zum Start ein Sprachpaket. Pakete werden einmal geladen und bleiben auf diesem Computer.',
    runtimeHint: 'Der erste Download installiert auch die Erkennungs-Engine ({size}).',
    pack: {
      latin: { name: 'Lateinisch', description: 'Englisch, Deutsch, Französisch, Ungarisch, Italienisch, …' },
      cjk: { name: 'Chinesisch & Japanisch', description: 'Vereinfachtes und traditionelles Chinesisch, Japanisch, Englisch' },
      cyrillic: { name: 'Kyrillisch', description: 'Russisch, Ukrainisch, Bulgarisch, Serbisch, …' },
      size: '{size} Download'
    },
    ...modelButtons,
    indexing: 'Wird indexiert…',
    indexDescription: 'Liest den Text in jedem Foto, das noch nicht gelesen wurde. Du kannst es über den Aktivitätsring anhalten.',
    allIndexed: 'Alle Fotos sind indexiert.',
    indexFailed: 'Indexierung angehalten: {message}',
    newImportsNote: 'Fotos, die du ab jetzt importierst, werden automatisch gelesen.'
  },
  scenes: {
    intro: 'Erkennt, was auf deinen Fotos und Videos ist, etwa Hunde, Strände oder Geburtstage, damit die Suche sie findet. Alles läuft auf diesem Computer.',
    status: '{tagged, plural, one {# Objekt verschlagwortet} other {# Objekte verschlagwortet}} · {pending, plural, one {# wartet} other {# warten}}',
    unavailable: 'Szenen und Objekte sind in dieser Version nicht verfügbar: Szenenmodell und Beschriftungen sind noch nicht veröffentlicht.',
    setupHint: 'Lade zum Start das Modell. Es wird einmal geladen und bleibt auf diesem Computer.',
    runtimeHint: 'Der erste Download installiert auch die Erkennungs-Engine ({size}).',
    model: { name: 'Szenenmodell', description: 'Rund 200 Szenen und Objekte, in jeder Sprache der App durchsuchbar', size: '{size} Download' },
    ...modelButtons,
    indexDescription: 'Verschlagwortet jedes Foto und Video, das noch keine Schlagwörter hat. Du kannst es jederzeit anhalten.',
    allIndexed: 'Alles ist verschlagwortet.',
    indexFailed: 'Indexierung angehalten: {message}',
    newImportsNote: 'Fotos und Videos, die du ab jetzt importierst, werden automatisch verschlagwortet.'
  }
};

export default de;
