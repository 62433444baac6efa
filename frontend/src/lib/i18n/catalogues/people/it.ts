// The people screens' messages, merged into the it catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'Persone',
    addName: 'Aggiungi nome',
    cancel: 'Annulla',
    hidden: 'Nascoste',
    hiddenWithCount: 'Nascoste · {count, number}',
    hideThisPersonAriaLabel: 'Nascondi questa persona',
    unhideThisPersonAriaLabel: 'Mostra questa persona',
    personNameAriaLabel: 'Nome della persona',
    photoUnit: '{count, plural, one {foto} other {foto}}',
    photographUnit: '{count, plural, one {fotografia} other {fotografie}}',
    scanning: 'Analisi…',
    unnamed: 'Senza nome',
    unnamedPerson: 'Persona senza nome',
    view: { ariaLabel: 'Vista', grid: 'Griglia', graph: 'Grafo' },
    sort: { mostPhotos: 'Più foto', fewestPhotos: 'Meno foto', nameAsc: 'Nome A–Z', nameDesc: 'Nome Z–A' },
    empty: {
      title: 'Volti, trovati.',
      body: 'Quillory può analizzare con calma la tua libreria e raggruppare le persone che contiene. Nulla lascia il tuo computer — il riconoscimento dei volti avviene in locale, quando il computer è inattivo.',
      startScanning: 'Avvia l’analisi',
      fineprint: 'Puoi sospendere o interrompere l’analisi in qualsiasi momento dalle Impostazioni.',
      rescanPrompt: 'Già analizzata ma qui non c’è nulla?',
      rescanEverything: 'Rianalizza tutto',
      unavailable: 'Il riconoscimento dei volti non è disponibile.',
      reconsider: 'Ripensaci'
    },
    error: { dismissAriaLabel: 'Chiudi errore' },
    setup: {
      eyebrow: 'Per iniziare —',
      download: {
        title: 'Scarica i modelli da qui',
        body: 'Quillory scarica due file ({size}) in {dir}: il rilevatore di volti e l’encoder dei volti. Restano sul tuo computer e permettono poi al riconoscimento dei volti di funzionare completamente offline.',
        done: 'Modelli installati. Avvia una scansione per trovare i volti.',
        running: 'Download dei modelli…',
        cancelling: 'Annullamento…',
        cancel: 'Annulla',
        button: 'Scarica i modelli',
        retry: 'Riprova',
        skipped: 'già installato',
        runtime: 'Il primo download installa anche il motore di riconoscimento da {size}.',
        manualHint: 'Preferisci farlo a mano? I passaggi qui sotto funzionano ancora.',
        error: {
          network: 'Il download non ha raggiunto il server. Controlla la connessione e riprova.',
          checksum: 'La copia di {file} sul server non è il file pubblicato: contiene altri byte, quindi è stata scartata, e scaricarla di nuovo dà gli stessi byte. Metti sul mirror il {file} pubblicato.',
          answered: 'Il server dei modelli ha risposto {status} per {file} invece di inviarlo. Controlla il suo indirizzo in Impostazioni › Download dei modelli e che contenga tutti i file dei modelli.',
          answeredEnvironment: 'Il server dei modelli in QUILLORY_MODELS_URL ({address}) ha risposto {status} per {file} invece di inviarlo. Controlla l’indirizzo di quella variabile e che il server contenga tutti i file dei modelli.',
          noServer: 'Nessun server dei modelli è configurato: all’indirizzo predefinito non risponde alcun servizio. Prepara un mirror come descrive “Models and the inference runtime” nel README di Quillory e inserisci il suo indirizzo in Impostazioni › Download dei modelli.',
          disk: 'Non è stato possibile scrivere i modelli sul disco. Controlla lo spazio libero e i permessi della cartella.'
        }
      },
      mirror: 'Oppure configura un mirror dei modelli, come descrive «Models and the inference runtime» nel README di Quillory, e inserisci il suo indirizzo in Impostazioni › Download dei modelli.',
      step1: { title: 'Installa ONNX Runtime.', bodyBefore: 'Prendi libonnxruntime.so.1 per il tuo sistema dal pacchetto', bodyAfter: '.' },
      step2: { title: 'Scarica i modelli dei volti.', bodyBefore: 'Due file del pacchetto', bodyAfter: '.' },
      step3: {
        titleBefore: 'Mettili in',
        titleAfter: '.',
        line: 'Copiali così come sono — non serve rinominarli:',
        missingLabel: 'Manca ancora:'
      },
      optOut: 'Preferisco di no — nascondi.'
    },
    grid: {
      subheadFound: '{count, plural, one {# persona trovata} other {# persone trovate}}',
      subheadNamed: '{count, plural, one {# con nome} other {# con nome}}',
      subheadHidden: '{count, plural, one {# nascosta} other {# nascoste}}',
      scanNew: '{count, plural, one {Analizza # nuova} other {Analizza # nuove}}',
      lookAgain: 'Cerca di nuovo',
      lookAgainTitle: 'Rileva di nuovo i volti in tutte le fotografie. Le persone con nome vengono mantenute.',
      showHiddenAriaLabel: 'Mostra le persone nascoste',
      startOver: 'Ricomincia',
      startOverTitle: 'Elimina ogni persona con nome e ogni volto spostato, poi rileva tutto da capo.',
      scanningPlaceholder: 'Analisi della libreria — le persone appariranno qui man mano che vengono trovate.',
      closing: 'Tutte le persone trovate.',
      closingCount: '{count, plural, one {# persona} other {# persone}}'
    },
    scan: {
      groupingFaces: 'Raggruppamento dei volti…',
      findingFaces:
        'Ricerca dei volti · {done, number} di {total, number} fotografie · {found, plural, =0 {ancora nessuna nuova persona} one {# nuova persona} other {# nuove persone}}'
    },
    reset: {
      title: 'Ricominciare il riconoscimento dei volti?',
      description:
        'Questo elimina ogni persona con nome, ogni volto spostato o separato e tutti i volti rilevati — poi rileva tutti da capo. Le tue foto non vengono toccate, ma questo lavoro non si può annullare.',
      confirm: 'Elimina e rianalizza',
      confirming: 'Ripristino…'
    },
    tile: { renameAriaLabel: 'Rinomina {name}' },
    menu: { rename: 'Rinomina', hide: 'Nascondi', unhide: 'Mostra', merge: 'Unisci…', delete: 'Elimina' },
    detail: {
      backAriaLabel: 'Torna a Persone',
      merge: 'Unisci…',
      mergeAriaLabel: 'Unisci a un’altra persona',
      hide: 'Nascondi',
      unhide: 'Mostra',
      delete: 'Elimina',
      deleteAriaLabel: 'Elimina questa persona',
      editNameAriaLabel: 'Modifica nome',
      photographsEyebrow: 'Fotografie',
      pullingPhotographs: 'Caricamento delle fotografie…',
      emptyTitle: 'Ancora nessuna fotografia.',
      emptyBody: '— Rianalizza dopo aver importato altro per completare questa persona.',
      bulkBarAriaLabel: 'Volti selezionati',
      facesSelected: '{count, plural, one {# volto selezionato} other {# volti selezionati}}',
      clear: 'Deseleziona',
      moveTo: 'Sposta in…',
      firstPhotographed: 'Prima fotografia'
    },
    faceTile: {
      openAriaLabel: 'Apri foto',
      missingThumb: 'nessuna miniatura',
      selectAriaLabel: 'Seleziona questo volto',
      moveAriaLabel: 'Sposta a un’altra persona',
      lowQualityTitle: 'Volto di bassa qualità',
      setAsKeyPhotoToast: 'Impostata come foto principale'
    },
    faceMenu: {
      open: 'Apri foto',
      setCover: 'Imposta come foto principale',
      reassign: '{count, plural, one {Sposta a un’altra persona…} other {Sposta # volti a un’altra persona…}}'
    },
    merge: {
      title: 'Sposta le foto di {name} in…',
      description: 'Scegli la persona in cui unire queste fotografie.',
      searchPlaceholder: 'Cerca persone',
      targetsAriaLabel: 'Destinazioni dell’unione',
      noMatches: 'Nessuna persona corrispondente.',
      confirm: 'Unisci a {name}',
      confirmDefault: 'Unisci'
    },
    reassign: {
      titleSingle: 'Sposta questo volto in…',
      titleMultiple: 'Sposta {count} foto in…',
      description:
        '{count, plural, one {Scegli la persona che questa fotografia mostra davvero, o creane una nuova.} other {Scegli la persona che queste fotografie mostrano davvero, o creane una nuova.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# fotografia} other {# fotografie}} ·',
      currentlyIn: 'Attualmente in',
      searchPlaceholder: 'Cerca o dai un nome a una nuova persona',
      createNew: 'Crea nuova persona',
      createNewNamed: 'Crea nuova persona «{name}»',
      targetsAriaLabel: 'Destinazioni dello spostamento',
      noMatches: 'Nessuna persona corrispondente — creane una nuova qui sopra.',
      confirm: 'Sposta in {name}',
      confirmDefault: 'Sposta'
    },
    delete: {
      title: 'Eliminare {name}?',
      titleDefault: 'questa persona',
      description:
        'Le sue fotografie restano nella libreria — viene rimosso solo il raggruppamento. La prossima analisi proverà a raggrupparle in una nuova persona.',
      confirm: 'Elimina',
      confirming: 'Eliminazione…'
    },
    graph: {
      ariaLabel:
        'Grafo dei legami tra {count, plural, one {# persona} other {# persone}}. Usa la vista a griglia per raggiungere ogni persona con la tastiera.',
      noTies: 'Nessuna coppia di persone condivide ancora una fotografia.',
      keyTitle: 'Un colore è una cerchia di persone che condividono fotografie',
      keyAroundPerson: 'Intorno a {name} · {count, number}',
      keyUnnamedCircle: 'Cerchia senza nome · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# fotografia} other {# fotografie}} · con {tieCount, plural, one {# persona} other {# persone}}',
      fit: 'Adatta',
      fitTitle: 'Adatta tutti alla finestra',
      zoomInTitle: 'Ingrandisci',
      zoomOutTitle: 'Riduci'
    }
  },
  ml: {
    runningOn: 'In esecuzione su “{device}”.',
    notPublished: 'non è il file pubblicato: scaricalo di nuovo',
    notPublishedFiles: '{count, plural, one {{files} non è il file pubblicato: scaricalo di nuovo.} other {{files} non sono i file pubblicati: scaricali di nuovo.}}'
  }
};

export default people;
