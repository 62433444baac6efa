// The people screens' messages, merged into the de catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'Personen',
    addName: 'Namen hinzufügen',
    cancel: 'Abbrechen',
    hidden: 'Ausgeblendet',
    hiddenWithCount: 'Ausgeblendet · {count, number}',
    hideThisPersonAriaLabel: 'Diese Person ausblenden',
    unhideThisPersonAriaLabel: 'Diese Person einblenden',
    personNameAriaLabel: 'Name der Person',
    photoUnit: '{count, plural, one {Foto} other {Fotos}}',
    photographUnit: '{count, plural, one {Fotografie} other {Fotografien}}',
    scanning: 'Wird durchsucht…',
    unnamed: 'Unbenannt',
    unnamedPerson: 'Unbenannte Person',
    view: { ariaLabel: 'Ansicht', grid: 'Raster', graph: 'Netz' },
    sort: { mostPhotos: 'Meiste Fotos', fewestPhotos: 'Wenigste Fotos', nameAsc: 'Name A–Z', nameDesc: 'Name Z–A' },
    empty: {
      title: 'Gesichter, gefunden.',
      body: 'Quillory kann deine Mediathek in Ruhe durchsuchen und die Personen darin gruppieren. Nichts verlässt deinen Rechner — die Gesichtserkennung läuft lokal, wenn dein Rechner untätig ist.',
      startScanning: 'Suche starten',
      fineprint: 'Du kannst die Suche jederzeit in den Einstellungen anhalten oder beenden.',
      rescanPrompt: 'Schon durchsucht, aber hier ist nichts?',
      rescanEverything: 'Alles neu durchsuchen',
      unavailable: 'Gesichtserkennung ist nicht verfügbar.',
      reconsider: 'Noch einmal überlegen'
    },
    error: { dismissAriaLabel: 'Fehler schließen' },
    setup: {
      eyebrow: 'Zum Start —',
      download: {
        title: 'Die Modelle von hier laden',
        body: 'Quillory lädt zwei Dateien ({size}) nach {dir}: den Gesichtsdetektor und den Gesichts-Embedder. Sie bleiben auf deinem Rechner und sorgen dafür, dass die Gesichtserkennung danach vollständig offline läuft.',
        done: 'Modelle installiert. Starte eine Suche, um Gesichter zu finden.',
        running: 'Modelle werden geladen…',
        cancelling: 'Wird abgebrochen…',
        cancel: 'Abbrechen',
        button: 'Modelle laden',
        retry: 'Erneut versuchen',
        skipped: 'bereits installiert',
        runtime: 'Der erste Download installiert auch die Erkennungs-Engine ({size}).',
        manualHint: 'Lieber von Hand? Die Schritte unten funktionieren weiterhin.',
        error: {
          network: 'Der Download konnte den Server nicht erreichen. Prüfe deine Verbindung und versuche es erneut.',
          checksum: 'Die Kopie von {file} auf dem Server ist nicht die veröffentlichte Datei: Sie enthält andere Bytes und wurde verworfen; ein neuer Download bringt dieselben Bytes. Lege die veröffentlichte {file} auf den Mirror.',
          answered: 'Der Modellserver hat auf {file} mit {status} geantwortet, statt die Datei zu senden. Prüfe seine Adresse unter Einstellungen › Modell-Downloads und ob er alle Modelldateien hat.',
          answeredEnvironment: 'Der Modellserver aus QUILLORY_MODELS_URL ({address}) hat auf {file} mit {status} geantwortet, statt die Datei zu senden. Prüfe die Adresse dieser Variable und ob der Server alle Modelldateien hat.',
          noServer: 'Kein Modellserver ist eingerichtet: Unter der eingebauten Adresse läuft kein Dienst. Richte einen Mirror ein, wie es „Models and the inference runtime“ in der README von Quillory beschreibt, und gib seine Adresse unter Einstellungen › Modell-Downloads ein.',
          disk: 'Die Modelle konnten nicht gespeichert werden. Prüfe den freien Speicher und die Ordnerrechte.'
        }
      },
      mirror: 'Oder richte einen Spiegel der Modelle ein, wie es „Models and the inference runtime“ in der README von Quillory beschreibt, und gib seine Adresse unter Einstellungen › Modell-Downloads ein.',
      step1: { title: 'ONNX Runtime installieren.', bodyBefore: 'Nimm libonnxruntime.so.1 für dein System aus dem Paket', bodyAfter: '.' },
      step2: { title: 'Die Gesichtsmodelle laden.', bodyBefore: 'Zwei Dateien aus dem Paket', bodyAfter: '.' },
      step3: {
        titleBefore: 'Lege sie ab in',
        titleAfter: '.',
        line: 'Einfach so hineinlegen — kein Umbenennen nötig:',
        missingLabel: 'Es fehlt noch:'
      },
      optOut: 'Lieber nicht — ausblenden.'
    },
    grid: {
      subheadFound: '{count, plural, one {# Person gefunden} other {# Personen gefunden}}',
      subheadNamed: '{count, plural, one {# benannt} other {# benannt}}',
      subheadHidden: '{count, plural, one {# ausgeblendet} other {# ausgeblendet}}',
      scanNew: '{count, plural, one {# neues durchsuchen} other {# neue durchsuchen}}',
      lookAgain: 'Erneut suchen',
      lookAgainTitle: 'Gesichter in allen Fotografien neu erkennen. Benannte Personen bleiben erhalten.',
      showHiddenAriaLabel: 'Ausgeblendete Personen zeigen',
      startOver: 'Neu beginnen',
      startOverTitle: 'Alle benannten Personen und alle verschobenen Gesichter löschen und von vorn erkennen.',
      scanningPlaceholder: 'Deine Mediathek wird durchsucht — Personen erscheinen hier, sobald sie gefunden werden.',
      closing: 'Alle, die du gefunden hast.',
      closingCount: '{count, plural, one {# Person} other {# Personen}}'
    },
    scan: {
      groupingFaces: 'Gesichter werden gruppiert…',
      findingFaces:
        'Gesichter werden gesucht · {done, number} von {total, number} Fotografien · {found, plural, =0 {noch keine neuen Personen} one {# neue Person} other {# neue Personen}}'
    },
    reset: {
      title: 'Gesichtserkennung neu beginnen?',
      description:
        'Damit werden alle benannten Personen, alle verschobenen oder getrennten Gesichter und alle erkannten Gesichter gelöscht — dann wird alles von vorn erkannt. Deine Fotos bleiben unberührt, aber diese Arbeit lässt sich nicht rückgängig machen.',
      confirm: 'Löschen & neu suchen',
      confirming: 'Wird zurückgesetzt…'
    },
    tile: { renameAriaLabel: '{name} umbenennen' },
    menu: { rename: 'Umbenennen', hide: 'Ausblenden', unhide: 'Einblenden', merge: 'Zusammenführen…', delete: 'Löschen' },
    detail: {
      backAriaLabel: 'Zurück zu Personen',
      merge: 'Zusammenführen…',
      mergeAriaLabel: 'Mit einer anderen Person zusammenführen',
      hide: 'Ausblenden',
      unhide: 'Einblenden',
      delete: 'Löschen',
      deleteAriaLabel: 'Diese Person löschen',
      editNameAriaLabel: 'Namen bearbeiten',
      photographsEyebrow: 'Fotografien',
      pullingPhotographs: 'Fotografien werden geholt…',
      emptyTitle: 'Noch keine Fotografien.',
      emptyBody: '— Nach dem Import weiterer Fotos neu durchsuchen, um diese Person zu füllen.',
      bulkBarAriaLabel: 'Ausgewählte Gesichter',
      facesSelected: '{count, plural, one {# Gesicht ausgewählt} other {# Gesichter ausgewählt}}',
      clear: 'Aufheben',
      moveTo: 'Verschieben nach…',
      firstPhotographed: 'Zuerst fotografiert'
    },
    faceTile: {
      openAriaLabel: 'Foto öffnen',
      missingThumb: 'kein Vorschaubild',
      selectAriaLabel: 'Dieses Gesicht auswählen',
      moveAriaLabel: 'Zu einer anderen Person verschieben',
      lowQualityTitle: 'Gesicht geringer Qualität',
      setAsKeyPhotoToast: 'Als Titelfoto festgelegt'
    },
    faceMenu: {
      open: 'Foto öffnen',
      setCover: 'Als Titelfoto festlegen',
      reassign: '{count, plural, one {Zu einer anderen Person verschieben…} other {# Gesichter zu einer anderen Person verschieben…}}'
    },
    merge: {
      title: 'Fotos von {name} verschieben nach…',
      description: 'Wähle die Person, mit der diese Fotografien zusammengeführt werden.',
      searchPlaceholder: 'Personen suchen',
      targetsAriaLabel: 'Ziele zum Zusammenführen',
      noMatches: 'Keine passenden Personen.',
      confirm: 'Mit {name} zusammenführen',
      confirmDefault: 'Zusammenführen'
    },
    reassign: {
      titleSingle: 'Dieses Gesicht verschieben nach…',
      titleMultiple: '{count} Fotos verschieben nach…',
      description:
        '{count, plural, one {Wähle die Person, die diese Fotografie wirklich zeigt, oder lege eine neue an.} other {Wähle die Person, die diese Fotografien wirklich zeigen, oder lege eine neue an.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# Fotografie} other {# Fotografien}} ·',
      currentlyIn: 'Derzeit bei',
      searchPlaceholder: 'Suchen oder neue Person benennen',
      createNew: 'Neue Person anlegen',
      createNewNamed: 'Neue Person „{name}“ anlegen',
      targetsAriaLabel: 'Ziele zum Verschieben',
      noMatches: 'Keine passenden Personen — lege oben eine neue an.',
      confirm: 'Zu {name} verschieben',
      confirmDefault: 'Verschieben'
    },
    delete: {
      title: '{name} löschen?',
      titleDefault: 'diese Person',
      description:
        'Die Fotografien bleiben in deiner Mediathek — nur die Gruppierung wird entfernt. Die nächste Suche versucht, sie zu einer neuen Person zu gruppieren.',
      confirm: 'Löschen',
      confirming: 'Wird gelöscht…'
    },
    graph: {
      ariaLabel:
        'Beziehungsnetz von {count, plural, one {# Person} other {# Personen}}. Nutze die Rasteransicht, um jede Person mit der Tastatur zu erreichen.',
      noTies: 'Noch teilen keine zwei Personen eine Fotografie.',
      keyTitle: 'Eine Farbe ist ein Kreis von Personen, die Fotografien teilen',
      keyAroundPerson: 'Um {name} · {count, number}',
      keyUnnamedCircle: 'Unbenannter Kreis · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# Fotografie} other {# Fotografien}} · mit {tieCount, plural, one {# Person} other {# Personen}}',
      fit: 'Einpassen',
      fitTitle: 'Alle ins Fenster einpassen',
      zoomInTitle: 'Vergrößern',
      zoomOutTitle: 'Verkleinern'
    }
  },
  ml: {
    runningOn: 'Läuft auf „{device}“.',
    notPublished: 'nicht die veröffentlichte Datei: lade sie erneut herunter',
    notPublishedFiles: '{count, plural, one {{files} ist nicht die veröffentlichte Datei: lade sie erneut herunter.} other {{files} sind nicht die veröffentlichten Dateien: lade sie erneut herunter.}}'
  }
};

export default people;
