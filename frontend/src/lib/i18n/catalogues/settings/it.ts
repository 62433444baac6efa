// The settings screen's messages, merged into the it catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'Scarica',
  installed: 'Installato',
  downloading: 'Download in corso…',
  cancel: 'Annulla',
  retry: 'Riprova',
  index: 'Indicizza la libreria'
};

const it: SettingsCatalogue = {
  settings: {
    title: 'Impostazioni',
    subhead: 'Quillory {version}',
    backToLibrary: 'Torna alla libreria',
    libraryHeading: 'Libreria',
    storageHeading: 'Spazio',
    performanceHeading: 'Prestazioni',
    language: 'Lingua',
    liveTextHeading: 'Testo attivo',
    scenesHeading: 'Scene e oggetti',
    modelsHeading: 'Download dei modelli',
    models: {
      label: 'Server dei modelli',
      placeholder: 'http://mirror-host:8000',
      builtin: 'Lascialo vuoto per il server integrato, {address}. Un mirror nella tua rete offre gli stessi file; il README di Quillory spiega come configurarne uno.',
      environment: 'Quillory è stato avviato con QUILLORY_MODELS_URL = {address}: i download arrivano da lì, non dall’indirizzo qui sopra.',
      save: 'Salva',
      saved: 'Salvato. Il prossimo download lo usa.',
      invalid: 'Quillory non può usare questo indirizzo:',
      saveFailed: 'Impossibile salvare l’indirizzo. Riprova.'
    },
    services: {
      updatesLabel: 'Servizio di aggiornamento',
      crashLabel: 'Servizio di segnalazione arresti',
      placeholder: 'https://server.example',
      hint: 'Nessun servizio di questo tipo risponde a un indirizzo predefinito: Quillory non ne interroga nessuno finché non ne inserisci qui l’indirizzo.',
      environment: 'Quillory è stato avviato con {variable} = {address}: si usa quell’indirizzo, non quello qui sopra.',
      saved: 'Salvato.'
    },
    privacyHeading: 'Privacy',
    updatesHeading: 'Aggiornamenti',
    groupDescription: {
      library: 'L’unica cartella sul disco che contiene le tue foto e tutto ciò che l’app sa di loro.',
      storage: 'Quanto spazio possono occupare le miniature su questo computer.',
      performance: 'Quanto di questo computer Quillory usa per l’IA e le importazioni. Una modifica vale dalla prossima scansione o importazione.',
      language: 'La lingua dell’app. Le tue foto e i nomi che dai alle persone non vengono mai tradotti.',
      theme: 'Segui il sistema o scegline uno.',
      models: 'Da dove Quillory scarica i suoi modelli di IA e la mappa offline.',
      privacy: 'Cosa lascia questo computer, e solo se lo vuoi tu.',
      updates: 'Una volta impostato qui l’indirizzo di un servizio di aggiornamento, Quillory gli chiede il numero dell’ultima versione a ogni avvio. Non viene inviato nulla su di te o sulle tue foto.'
    },
    locationLabel: 'Posizione',
    locationCopy: 'Copia',
    locationCopied: 'Copiato',
    locationCopyError: 'Impossibile copiare la posizione. Riprova.',
    healthLabel: 'Stato della libreria',
    checkingStatus: 'Verifica…',
    checkNow: 'Verifica ora',
    checkNowError: 'Impossibile verificare la libreria — riprova tra poco.',
    backupHint: 'La tua libreria è una cartella: {root}. Copiala ovunque per salvare foto, album, persone e modifiche.',
    health: {
      notCheckedYet: 'Non ancora verificata',
      today: 'oggi',
      daysAgo: '{days, plural, one {# giorno fa} other {# giorni fa}}',
      outcomeOk: 'OK',
      outcomeProblem: 'Problema rilevato',
      checked: 'Verificata {when} · {outcome}'
    },
    sync: {
      label: 'Cartella condivisa',
      waiting: '{count, plural, one {# modifica in attesa} other {# modifiche in attesa}}',
      justNow: 'Sincronizzata ora',
      minutesAgo: '{count, plural, one {Sincronizzata # min fa} other {Sincronizzata # min fa}}',
      hoursAgo: '{count, plural, one {Sincronizzata # ora fa} other {Sincronizzata # ore fa}}',
      daysAgo: '{count, plural, one {Sincronizzata # giorno fa} other {Sincronizzata # giorni fa}}',
      notYet: 'Non ancora sincronizzata',
      pullFailed: 'Non è stato possibile applicare le modifiche degli altri computer. La prossima sincronizzazione riproverà.',
      shareFailed: 'La cartella condivisa ha restituito un errore. Le modifiche restano su questo computer finché non risponde.',
      scanFailed: 'Non è stato possibile indicizzare alcuni file. La prossima scansione riproverà.',
      scansWait: 'La cartella condivisa non risponde. Le scansioni attendono finché non risponde.'
    },
    performance: {
      selectAriaLabel: 'Prestazioni',
      auto: 'Automatico',
      autoDescription: 'Leggero sui computer fino a 8 core o con meno di 12 GB di memoria, Completo su quelli più grandi.',
      light: 'Leggero',
      lightDescription: 'Lascia liberi due core per te. Scansioni e importazioni richiedono più tempo.',
      full: 'Completo',
      fullDescription: 'Usa la maggior parte di questo computer. Scansioni e importazioni finiscono prima.',
      resolved: 'Automatico su questo computer: {profile}, {cores, plural, one {# core} other {# core}}, {memory, number} GB',
      saveFailed: 'Impossibile salvare Prestazioni. Riprova.'
    },
    storage: {
      cacheLabel: 'Cache delle miniature',
      cacheDescription: 'Le miniature della cartella condivisa restano su questo computer, così lo scorrimento resta veloce.',
      cacheEmpty: 'Ancora niente.',
      capacityAriaLabel: 'Dimensione della cache delle miniature',
      localRoot: 'Questa libreria è su questo computer, quindi Quillory legge direttamente le sue miniature.',
      saveFailed: 'Impossibile salvare la dimensione. Riprova.'
    },
    crashReports: {
      label: 'Invia rapporti sugli arresti',
      description: 'Disattivato finché non lo attivi. Dopo un arresto anomalo Quillory salva un rapporto e lo invia al suo servizio di segnalazione all’avvio successivo. Il rapporto contiene l’errore, il punto del codice, la versione dell’app e il sistema operativo — mai le tue foto, i nomi dei file o qualcosa che ti identifichi.',
      noService: 'Nessun servizio di segnalazione arresti impostato, quindi nessuna segnalazione viene inviata. Inserisci l’indirizzo del servizio per inviarle.'
    },
    theme: {
      label: 'Tema',
      selectAriaLabel: 'Scegli il tema',
      light: 'Chiaro',
      dark: 'Scuro',
      system: 'Sistema'
    }
  },
  updates: {
    settings: {
      checking: 'Ricerca aggiornamenti…',
      upToDate: 'Quillory {current} è la versione più recente.',
      available: 'Quillory {latest} è pronto da scaricare. Hai {current}.',
      failed: 'Il servizio di aggiornamento di Quillory non è raggiungibile. Controlla la connessione e riprova.',
      noService: 'Nessun servizio di aggiornamento impostato, quindi Quillory non ne interroga nessuno. Inserisci l’indirizzo del servizio per cercare aggiornamenti.',
      check: 'Cerca aggiornamenti',
      download: 'Scarica'
    }
  },
  liveText: {
    intro: 'Legge il testo nelle tue foto, così puoi selezionarlo nel visore e trovare le foto dalle parole che contengono. Tutto avviene su questo computer.',
    status: '{scanned, plural, one {# foto indicizzata} other {# foto indicizzate}} · {pending, plural, one {# in attesa} other {# in attesa}}',
    setupHint: 'Scarica un pacchetto di lingue per iniziare. I pacchetti si scaricano una volta sola e restano su questo computer.',
    runtimeHint: 'Il primo download installa anche il motore di riconoscimento da {size}.',
    pack: {
      latin: { name: 'Latino', description: 'Inglese, tedesco, francese, ungherese, italiano, …' },
      cjk: { name: 'Cinese e giapponese', description: 'Cinese semplificato e tradizionale, giapponese, inglese' },
      cyrillic: { name: 'Cirillico', description: 'Russo, ucraino, bulgaro, serbo, …' },
      size: 'Download di {size}'
    },
    ...modelButtons,
    indexing: 'Indicizzazione…',
    indexDescription: 'Legge il testo di ogni foto non ancora letta. Puoi fermarla dall’anello delle attività.',
    allIndexed: 'Tutte le foto sono indicizzate.',
    indexFailed: 'Indicizzazione interrotta: {message}',
    newImportsNote: 'Le foto che importi da ora in poi vengono lette automaticamente.'
  },
  scenes: {
    intro: 'Riconosce cosa c’è nelle tue foto e nei video, come cani, spiagge o compleanni, così la ricerca può trovarli. Tutto avviene su questo computer.',
    status: '{tagged, plural, one {# elemento etichettato} other {# elementi etichettati}} · {pending, plural, one {# in attesa} other {# in attesa}}',
    unavailable: 'Scene e oggetti non sono disponibili in questa versione: il modello delle scene e le etichette non sono ancora pubblicati.',
    setupHint: 'Scarica il modello per iniziare. Si scarica una volta sola e resta su questo computer.',
    runtimeHint: 'Il primo download installa anche il motore di riconoscimento da {size}.',
    model: { name: 'Modello delle scene', description: 'Circa 200 scene e oggetti, cercabili in ogni lingua dell’app', size: 'Download di {size}' },
    ...modelButtons,
    indexDescription: 'Etichetta ogni foto e video che non ha ancora etichette. Puoi fermarla in qualsiasi momento.',
    allIndexed: 'Tutto è etichettato.',
    indexFailed: 'Indicizzazione interrotta: {message}',
    newImportsNote: 'Le foto e i video che importi da ora in poi vengono etichettati automaticamente.'
  }
};

export default it;
