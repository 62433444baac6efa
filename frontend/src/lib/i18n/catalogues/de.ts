import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseDe from './browse/de';
import viewing from './viewing/de';
import editing from './editing/de';
import places from './places/de';
import people from './people/de';
import settingsPart from './settings/de';

const moveLeft = 'Auswahl nach links bewegen';
const moveRight = 'Auswahl nach rechts bewegen';
const moveUp = 'Auswahl nach oben bewegen';
const moveDown = 'Auswahl nach unten bewegen';
const moveToTrash = 'Auswahl löschen (kommt in „Zuletzt gelöscht“)';
const selectAll = 'Alle Fotos auswählen';
const clearSelection = 'Auswahl aufheben';
const zoomIn = 'Vergrößern';
const zoomOut = 'Verkleinern';
const zoomReset = 'Zoom zurücksetzen';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'Mediathek wird geöffnet …'
  },
  splash: {
    steps: {
      starting: 'Quillory wird gestartet',
      openLibrary: 'Mediathek wird geöffnet',
      migrateDatabase: 'Datenbank der Mediathek wird aktualisiert',
      repairDetails: 'Fotodetails werden repariert',
      loadLibraryData: 'Alben und Einstellungen werden geladen'
    },
    failures: {
      mainWindowUnresponsive:
        'Das Fenster von Quillory hat sich nicht geöffnet. Versuche es erneut oder beende Quillory und öffne es wieder.',
      libraryInUse:
        'Diese Mediathek ist bereits in einem anderen Quillory-Fenster geöffnet. Wechsle zu diesem Fenster oder beende es und versuche es erneut.',
      libraryOpenFailed:
        'Die Mediathek konnte nicht geöffnet werden. Prüfe, ob ihr Ordner erreichbar ist, und versuche es dann erneut.',
      migrationFailed:
        'Die Datenbank der Mediathek konnte nicht aktualisiert werden. Prüfe, ob ihr Ordner beschreibbar ist, und versuche es dann erneut.',
      loadFailed: 'Alben und Einstellungen konnten nicht geladen werden. Versuche es erneut.'
    },
    versionLabel: 'Version {version}',
    running: '{step} …',
    notNeeded: 'Nicht nötig',
    tryAgain: 'Erneut versuchen',
    quit: 'Quillory beenden',
    ended: 'Quillory wurde beendet. Du kannst diese Seite schließen.'
  },
  welcome: {
    heading: 'Willkommen.',
    body: 'Deine Fotos liegen in einem ganz normalen Ordner, den du jederzeit durchsehen, sichern oder verschieben kannst.',
    startFresh: 'Neu beginnen',
    changeLocation: 'Speicherort ändern …',
    createLibrary: 'Mediathek erstellen',
    creatingLibrary: 'Mediathek wird erstellt …',
    or: 'oder',
    adoptFolder: 'Ordner mit Fotos verwenden …',
    adoptFolderHint: 'Die Dateien können bleiben, wo sie sind.',
    openExistingLibrary: 'Vorhandene Mediathek öffnen …',
    openExistingHint: 'Wähle eine Quillory-Mediathek, die du früher angelegt hast.',
    notALibrary: 'Dieser Ordner ist keine Quillory-Mediathek.'
  },
  locate: {
    heading: 'Mediathek nicht gefunden',
    bodyBefore: 'Quillory hat deine Mediathek zuletzt hier geöffnet:',
    bodyAfter:
      '. Der Ordner wurde vielleicht verschoben oder umbenannt, oder er liegt auf einem Laufwerk, das nicht verbunden ist.',
    locateLibrary: 'Mediathek suchen …',
    locating: 'Wird gesucht …'
  },
  pathDialog: {
    fileTitle: 'Datei öffnen',
    filesTitle: 'Dateien öffnen',
    folderTitle: 'Ordner wählen',
    saveTitle: 'Speichern unter',
    hint: 'Gib den vollständigen Pfad auf dem Computer ein, auf dem Quillory läuft, beginnend mit /.',
    hintSeveral: 'Gib die vollständigen Pfade auf dem Computer ein, auf dem Quillory läuft, einen pro Zeile, jeden beginnend mit /.',
    pathLabel: 'Pfad',
    pathsLabel: 'Pfade, einer pro Zeile',
    open: 'Öffnen',
    choose: 'Wählen',
    save: 'Speichern',
    cancel: 'Abbrechen'
  },
  adopt: {
    title: 'Vorhandene Fotos hinzufügen',
    description: 'Dieser Ordner wird zu deiner Mediathek. Wähle, was mit den Dateien darin geschieht.',
    keepInPlace: 'Dateien an ihrem Ort lassen',
    keepInPlaceHint: 'Deine Ordnerstruktur bleibt unangetastet. Fotos werden erfasst, nie verschoben.',
    reorganize: 'In Datumsordner einsortieren',
    reorganizeHint:
      'Die Dateien kommen in Ordner nach Jahr und Ereignis. Duplikate bleiben, wo sie sind, und werden übersprungen.',
    cancel: 'Abbrechen'
  },
  incompatible: {
    heading: 'Diese Mediathek ist nicht kompatibel',
    bodyBefore: 'Diese Mediathek gibt die Schemaversion',
    bodyAfter:
      ' an, die diese Quillory-Version nicht unterstützt. Ist die Mediathek neuer, aktualisiere Quillory auf die neueste Version. Ist sie älter, auch eine alte v1-Mediathek, legt diese Version neue Mediatheken an – ältere lassen sich nicht öffnen.',
    openDifferentLibrary: 'Andere Mediathek öffnen …',
    opening: 'Wird geöffnet …',
    getLatestVersion: 'Neueste Version holen'
  },
  updates: {
    banner: {
      message: 'Quillory {version} steht zum Download bereit.',
      download: 'Herunterladen',
      notNow: 'Nicht jetzt'
    }
  },
  crashReports: {
    banner: {
      message: 'Hilfst du, Abstürze zu beheben? Berichte nennen den Fehler, nie deine Fotos.',
      enable: 'Absturzberichte senden',
      notNow: 'Nicht jetzt'
    }
  },
  shortcuts: {
    dialogTitle: 'Tastaturkurzbefehle',
    dialogDescription: 'Alle Kurzbefehle von Quillory, geordnet nach dem Ort, an dem sie wirken.',
    close: 'Schließen',
    surface: {
      global: 'Überall',
      library: 'Mediathek',
      recents: 'Zuletzt hinzugefügt',
      recentlyDeleted: 'Zuletzt gelöscht',
      viewer: 'Betrachter',
      editor: 'Bearbeiten',
      search: 'Suche'
    },
    key: {
      mod: 'Strg',
      shift: 'Umschalt',
      delete: 'Entf',
      enter: 'Eingabe',
      escape: 'Esc',
      space: 'Leertaste',
      home: 'Pos1',
      end: 'Ende',
      pageUp: 'Bild auf',
      pageDown: 'Bild ab',
      arrowLeft: 'Links',
      arrowRight: 'Rechts',
      arrowUp: 'Oben',
      arrowDown: 'Unten'
    },
    global: {
      search: 'Mediathek durchsuchen',
      'toggle-sidebar': 'Seitenleiste ein- oder ausblenden',
      import: 'Fotos und Videos importieren',
      'keyboard-map': 'Tastaturkurzbefehle anzeigen'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Zum ersten Foto springen',
      'jump-last': 'Zum letzten Foto springen',
      'page-up': 'Eine Seite nach oben blättern',
      'page-down': 'Eine Seite nach unten blättern',
      'open-viewer-enter': 'Betrachter öffnen',
      'open-viewer-space': 'Betrachter öffnen',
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
      delete: 'Auswahl löschen (mit Rückfrage)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'Betrachter schließen',
      previous: 'Vorheriges Foto zeigen',
      next: 'Nächstes Foto zeigen',
      first: 'Erstes Foto zeigen',
      last: 'Letztes Foto zeigen',
      'toggle-info': 'Fotoinfos ein- oder ausblenden',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'Den ganzen Text im Foto auswählen (Live Text)'
    },
    editor: {
      close: 'Bearbeiten beenden',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'Ausgewähltes Ergebnis öffnen',
      close: 'Suche schließen'
    }
  },
  progress: {
    counts: '{done, number} von {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done} von {total}',
    durationMinutes: '{minutes, number} min {seconds, number} s',
    durationSeconds: '{seconds, number} s'
  },
  library: {
    header: {
      libraryAt: 'Mediathek in {root}',
      assetCount: '{count, plural, one {# Objekt} other {# Objekte}}'
    },
    offlineBanner: 'Ordner der Mediathek nicht erreichbar. Änderungen bleiben auf diesem Computer.'
  }
};

const de: Catalogue = mergeCatalogueParts(browseDe, own, settingsPart, places, viewing, editing, people);

export default de;
