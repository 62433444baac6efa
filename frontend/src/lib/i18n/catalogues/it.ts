import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseIt from './browse/it';
import viewing from './viewing/it';
import editing from './editing/it';
import places from './places/it';
import people from './people/it';
import settingsPart from './settings/it';

const moveLeft = 'Sposta la selezione a sinistra';
const moveRight = 'Sposta la selezione a destra';
const moveUp = 'Sposta la selezione in alto';
const moveDown = 'Sposta la selezione in basso';
const moveToTrash = 'Elimina la selezione (va in Eliminati di recente)';
const selectAll = 'Seleziona tutte le foto';
const clearSelection = 'Annulla la selezione';
const zoomIn = 'Ingrandisci';
const zoomOut = 'Riduci';
const zoomReset = 'Ripristina lo zoom';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'Apertura della libreria…'
  },
  splash: {
    steps: {
      starting: 'Avvio di Quillory',
      openLibrary: 'Apertura della libreria',
      migrateDatabase: 'Aggiornamento del database della libreria',
      repairDetails: 'Riparazione dei dettagli delle foto',
      loadLibraryData: 'Caricamento di album e impostazioni'
    },
    failures: {
      mainWindowUnresponsive:
        'La finestra di Quillory non si è aperta. Riprova, oppure esci e riapri Quillory.',
      libraryInUse:
        'Questa libreria è già aperta in un’altra finestra di Quillory. Passa a quella finestra, oppure chiudila e riprova.',
      libraryOpenFailed:
        'Impossibile aprire la libreria. Verifica che la sua cartella sia disponibile, poi riprova.',
      migrationFailed:
        'Impossibile aggiornare il database della libreria. Verifica che la sua cartella non sia di sola lettura, poi riprova.',
      loadFailed: 'Impossibile caricare album e impostazioni. Riprova.'
    },
    versionLabel: 'Versione {version}',
    running: '{step}…',
    notNeeded: 'Non necessario',
    tryAgain: 'Riprova',
    quit: 'Esci da Quillory',
    ended: 'Quillory è stato chiuso. Puoi chiudere questa pagina.'
  },
  welcome: {
    heading: 'Ti diamo il benvenuto.',
    body: 'Le tue foto stanno in una semplice cartella che puoi sfogliare, copiare per backup o spostare quando vuoi.',
    startFresh: 'Inizia da zero',
    changeLocation: 'Cambia posizione…',
    createLibrary: 'Crea libreria',
    creatingLibrary: 'Creazione della libreria…',
    or: 'oppure',
    adoptFolder: 'Usa una cartella di foto…',
    adoptFolderHint: 'I file possono restare dove sono.',
    openExistingLibrary: 'Apri una libreria esistente…',
    openExistingHint: 'Scegli una libreria Quillory che hai creato in precedenza.',
    notALibrary: 'Questa cartella non è una libreria Quillory.'
  },
  locate: {
    heading: 'Libreria non trovata',
    bodyBefore: 'Quillory ha aperto la libreria l’ultima volta in',
    bodyAfter:
      '. La cartella potrebbe essere stata spostata o rinominata, oppure trovarsi su un disco scollegato.',
    locateLibrary: 'Trova la libreria…',
    locating: 'Ricerca…'
  },
  pathDialog: {
    fileTitle: 'Apri un file',
    filesTitle: 'Apri file',
    folderTitle: 'Scegli una cartella',
    saveTitle: 'Salva come',
    hint: 'Digita il percorso completo sul computer in cui è in esecuzione Quillory, a partire da /.',
    hintSeveral: 'Digita i percorsi completi sul computer in cui è in esecuzione Quillory, uno per riga, ciascuno a partire da /.',
    pathLabel: 'Percorso',
    pathsLabel: 'Percorsi, uno per riga',
    open: 'Apri',
    choose: 'Scegli',
    save: 'Salva',
    cancel: 'Annulla'
  },
  adopt: {
    title: 'Aggiungi le foto che hai già',
    description: 'Questa cartella diventa la tua libreria. Scegli cosa succede ai file che contiene.',
    keepInPlace: 'Lascia i file dove sono',
    keepInPlaceHint: 'La struttura delle cartelle resta intatta. Le foto vengono indicizzate, mai spostate.',
    reorganize: 'Riordina in cartelle per data',
    reorganizeHint:
      'I file vengono spostati in cartelle Anno/Evento. I duplicati restano dove sono e vengono saltati.',
    cancel: 'Annulla'
  },
  incompatible: {
    heading: 'Questa libreria non è compatibile',
    bodyBefore: 'Questa libreria dichiara la versione dello schema',
    bodyAfter:
      ', che questa versione di Quillory non supporta. Se la libreria è più recente, aggiorna Quillory all’ultima versione. Se è più vecchia, comprese le librerie v1, questa versione crea solo librerie nuove: quelle più vecchie non si possono aprire.',
    openDifferentLibrary: 'Apri un’altra libreria…',
    opening: 'Apertura…',
    getLatestVersion: 'Scarica l’ultima versione'
  },
  updates: {
    banner: {
      message: 'Quillory {version} è pronto da scaricare.',
      download: 'Scarica',
      notNow: 'Non ora'
    }
  },
  crashReports: {
    banner: {
      message: 'Ci aiuti a correggere gli arresti anomali? I rapporti indicano l’errore, mai le tue foto.',
      enable: 'Invia rapporti sugli arresti',
      notNow: 'Non ora'
    }
  },
  shortcuts: {
    dialogTitle: 'Scorciatoie da tastiera',
    dialogDescription: 'Tutte le scorciatoie di Quillory, raggruppate per dove funzionano.',
    close: 'Chiudi',
    surface: {
      global: 'Ovunque',
      library: 'Libreria',
      recents: 'Recenti',
      recentlyDeleted: 'Eliminati di recente',
      viewer: 'Visore',
      editor: 'Editor',
      search: 'Ricerca'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Maiusc',
      delete: 'Canc',
      enter: 'Invio',
      escape: 'Esc',
      space: 'Spazio',
      home: 'Home',
      end: 'Fine',
      pageUp: 'Pag su',
      pageDown: 'Pag giù',
      arrowLeft: 'Sinistra',
      arrowRight: 'Destra',
      arrowUp: 'Su',
      arrowDown: 'Giù'
    },
    global: {
      search: 'Cerca nella libreria',
      'toggle-sidebar': 'Mostra o nascondi la barra laterale',
      import: 'Importa foto e video',
      'keyboard-map': 'Mostra le scorciatoie da tastiera'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Vai alla prima foto',
      'jump-last': 'Vai all’ultima foto',
      'page-up': 'Scorri su di una pagina',
      'page-down': 'Scorri giù di una pagina',
      'open-viewer-enter': 'Apri il visore',
      'open-viewer-space': 'Apri il visore',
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
      delete: 'Elimina la selezione (chiede conferma)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'Chiudi il visore',
      previous: 'Mostra la foto precedente',
      next: 'Mostra la foto successiva',
      first: 'Mostra la prima foto',
      last: 'Mostra l’ultima foto',
      'toggle-info': 'Mostra o nascondi le informazioni sulla foto',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'Seleziona tutto il testo della foto (Testo attivo)'
    },
    editor: {
      close: 'Chiudi l’editor',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'Apri il risultato selezionato',
      close: 'Chiudi la ricerca'
    }
  },
  progress: {
    counts: '{done, number} di {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done} di {total}',
    durationMinutes: '{minutes, number} min {seconds, number} s',
    durationSeconds: '{seconds, number} s'
  },
  library: {
    header: {
      libraryAt: 'Libreria in {root}',
      assetCount: '{count, plural, one {# elemento} other {# elementi}}'
    },
    offlineBanner: 'Cartella della libreria non raggiungibile. Le modifiche restano su questo computer.'
  }
};

const it: Catalogue = mergeCatalogueParts(browseIt, own, settingsPart, places, viewing, editing, people);

export default it;
