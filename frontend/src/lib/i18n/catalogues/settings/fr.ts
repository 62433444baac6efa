// The settings screen's messages, merged into the fr catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'Télécharger',
  installed: 'Installé',
  downloading: 'Téléchargement…',
  cancel: 'Annuler',
  retry: 'Réessayer',
  index: 'Indexer la bibliothèque'
};

const fr: SettingsCatalogue = {
  settings: {
    title: 'Réglages',
    subhead: 'Quillory {version}',
    backToLibrary: 'Retour à la photothèque',
    libraryHeading: 'Photothèque',
    storageHeading: 'Stockage',
    performanceHeading: 'Performances',
    language: 'Langue',
    liveTextHeading: 'Texte en direct',
    scenesHeading: 'Scènes et objets',
    modelsHeading: 'Téléchargement des modèles',
    models: {
      label: 'Serveur de modèles',
      placeholder: 'http://mirror-host:8000',
      builtin: 'Laissez vide pour le serveur intégré, {address}. Un miroir sur votre réseau sert les mêmes fichiers ; le README de Quillory explique comment en installer un.',
      environment: 'Quillory a été lancé avec QUILLORY_MODELS_URL = {address} : les téléchargements viennent de là, pas de l’adresse ci-dessus.',
      save: 'Enregistrer',
      saved: 'Enregistré. Le prochain téléchargement l’utilise.',
      invalid: 'Quillory ne peut pas utiliser cette adresse :',
      saveFailed: 'Impossible d’enregistrer l’adresse. Réessayez.'
    },
    services: {
      updatesLabel: 'Service de mises à jour',
      crashLabel: 'Service de rapports de plantage',
      placeholder: 'https://server.example',
      hint: 'Aucun service de ce type ne répond à une adresse intégrée : Quillory n’en interroge aucun tant que vous n’avez pas saisi son adresse ici.',
      environment: 'Quillory a été lancé avec {variable} = {address} : c’est cette adresse qui sert, pas celle ci-dessus.',
      saved: 'Enregistré.'
    },
    privacyHeading: 'Confidentialité',
    updatesHeading: 'Mises à jour',
    groupDescription: {
      library: 'Le dossier unique qui contient vos photos et tout ce que l’app sait d’elles.',
      storage: 'L’espace que les vignettes peuvent occuper sur cet ordinateur.',
      performance: 'La part de cet ordinateur que Quillory utilise pour l’IA et les imports. Un changement s’applique au prochain scan ou import.',
      language: 'La langue de l’app. Vos photos et les noms que vous donnez aux personnes ne sont jamais traduits.',
      theme: 'Suivre le système, ou choisir.',
      models: 'D’où Quillory télécharge ses modèles d’IA et la carte hors ligne.',
      privacy: 'Ce qui quitte cet ordinateur, et seulement si vous le voulez.',
      updates: 'Une fois l’adresse d’un service de mises à jour saisie ici, Quillory lui demande le dernier numéro de version à chaque démarrage. Rien sur vous ni sur vos photos n’est envoyé.'
    },
    locationLabel: 'Emplacement',
    locationCopy: 'Copier',
    locationCopied: 'Copié',
    locationCopyError: 'Impossible de copier l’emplacement. Réessayez.',
    healthLabel: 'État de la photothèque',
    checkingStatus: 'Vérification…',
    checkNow: 'Vérifier maintenant',
    checkNowError: 'Impossible de vérifier la photothèque — réessayez dans un instant.',
    backupHint: 'Votre photothèque est un seul dossier : {root}. Copiez-le où vous voulez pour sauvegarder vos photos, albums, personnes et retouches.',
    health: {
      notCheckedYet: 'Pas encore vérifiée',
      today: 'aujourd’hui',
      daysAgo: '{days, plural, one {il y a # jour} other {il y a # jours}}',
      outcomeOk: 'OK',
      outcomeProblem: 'Problème détecté',
      checked: 'Vérifiée {when} · {outcome}'
    },
    sync: {
      label: 'Dossier partagé',
      waiting: '{count, plural, one {# modification en attente} other {# modifications en attente}}',
      justNow: 'Synchronisé à l’instant',
      minutesAgo: '{count, plural, one {Synchronisé il y a # min} other {Synchronisé il y a # min}}',
      hoursAgo: '{count, plural, one {Synchronisé il y a # heure} other {Synchronisé il y a # heures}}',
      daysAgo: '{count, plural, one {Synchronisé il y a # jour} other {Synchronisé il y a # jours}}',
      notYet: 'Pas encore synchronisé',
      pullFailed: 'Les modifications des autres ordinateurs n’ont pas pu être appliquées. La prochaine synchronisation réessaiera.',
      shareFailed: 'Le dossier partagé a renvoyé une erreur. Les modifications restent sur cet ordinateur jusqu’à ce qu’il réponde.',
      scanFailed: 'Certains fichiers n’ont pas pu être indexés. La prochaine analyse réessaiera.',
      scansWait: 'Le dossier partagé ne répond pas. Les analyses attendent qu’il réponde.'
    },
    performance: {
      selectAriaLabel: 'Performances',
      auto: 'Auto',
      autoDescription: 'Léger sur les ordinateurs jusqu’à 8 cœurs ou sous 12 Go de mémoire, Complet sur les plus gros.',
      light: 'Léger',
      lightDescription: 'Laisse deux cœurs libres pour vous. Les scans et imports prennent plus de temps.',
      full: 'Complet',
      fullDescription: 'Utilise la majeure partie de cet ordinateur. Les scans et imports finissent plus tôt.',
      resolved: 'Auto sur cet ordinateur : {profile}, {cores, plural, one {# cœur} other {# cœurs}}, {memory, number} Go',
      saveFailed: 'Impossible d’enregistrer Performances. Réessayez.'
    },
    storage: {
      cacheLabel: 'Cache des vignettes',
      cacheDescription: 'Les vignettes du dossier partagé restent sur cet ordinateur pour un défilement rapide.',
      cacheEmpty: 'Rien de conservé pour l’instant.',
      capacityAriaLabel: 'Taille du cache des vignettes',
      localRoot: 'Cette photothèque est sur cet ordinateur, Quillory lit donc ses vignettes directement.',
      saveFailed: 'Impossible d’enregistrer la taille. Réessayez.'
    },
    crashReports: {
      label: 'Envoyer les rapports de plantage',
      description: 'Désactivé tant que vous ne l’activez pas. Après un plantage, Quillory enregistre un rapport et l’envoie à son service de rapports au démarrage suivant. Un rapport contient l’erreur, l’endroit du code où elle s’est produite, la version de l’app et le système — jamais vos photos, noms de fichiers ni rien qui vous identifie.',
      noService: 'Aucun service de rapports de plantage n’est défini : aucun rapport n’est envoyé. Saisissez l’adresse du service pour envoyer des rapports.'
    },
    theme: {
      label: 'Thème',
      selectAriaLabel: 'Choisir le thème',
      light: 'Clair',
      dark: 'Sombre',
      system: 'Système'
    }
  },
  updates: {
    settings: {
      checking: 'Recherche de mises à jour…',
      upToDate: 'Quillory {current} est la version la plus récente.',
      available: 'Quillory {latest} est prêt à être téléchargé. Vous avez {current}.',
      failed: 'Le service de mises à jour de Quillory est injoignable. Vérifiez votre connexion et réessayez.',
      noService: 'Aucun service de mises à jour n’est défini : Quillory n’en interroge aucun. Saisissez l’adresse du service pour rechercher des mises à jour.',
      check: 'Rechercher des mises à jour',
      download: 'Télécharger'
    }
  },
  liveText: {
    intro: 'Lit le texte de vos photos pour que vous puissiez le sélectionner dans la visionneuse et retrouver des photos par leurs mots. Tout se fait sur cet ordinateur.',
    status: '{scanned, plural, one {# photo indexée} other {# photos indexées}} · {pending, plural, one {# en attente} other {# en attente}}',
    setupHint: 'Téléchargez un pack de langues pour commencer. Les packs se téléchargent une seule fois et restent sur cet ordinateur.',
    runtimeHint: 'Le premier téléchargement installe aussi le moteur de reconnaissance de {size}.',
    pack: {
      latin: { name: 'Latin', description: 'Anglais, allemand, français, hongrois, italien, …' },
      cjk: { name: 'Chinois et japonais', description: 'Chinois simplifié et traditionnel, japonais, anglais' },
      cyrillic: { name: 'Cyrillique', description: 'Russe, ukrainien, bulgare, serbe, …' },
      size: 'Téléchargement de {size}'
    },
    ...modelButtons,
    indexing: 'Indexation…',
    indexDescription: 'Lit le texte de chaque photo qui n’a pas encore été lue. Vous pouvez l’arrêter depuis l’anneau d’activité.',
    allIndexed: 'Toutes les photos sont indexées.',
    indexFailed: 'Indexation arrêtée : {message}',
    newImportsNote: 'Les photos que vous importez désormais sont lues automatiquement.'
  },
  scenes: {
    intro: 'Reconnaît ce que montrent vos photos et vidéos, comme des chiens, des plages ou des anniversaires, pour que la recherche les trouve. Tout se fait sur cet ordinateur.',
    status: '{tagged, plural, one {# élément étiqueté} other {# éléments étiquetés}} · {pending, plural, one {# en attente} other {# en attente}}',
    unavailable: 'Scènes et objets ne sont pas disponibles dans cette version : le modèle de scènes et ses étiquettes ne sont pas encore publiés.',
    setupHint: 'Téléchargez le modèle pour commencer. Il se télécharge une seule fois et reste sur cet ordinateur.',
    runtimeHint: 'Le premier téléchargement installe aussi le moteur de reconnaissance de {size}.',
    model: { name: 'Modèle de scènes', description: 'Environ 200 scènes et objets, recherchables dans toutes les langues de l’app', size: 'Téléchargement de {size}' },
    ...modelButtons,
    indexDescription: 'Étiquette chaque photo et vidéo qui n’a pas encore d’étiquettes. Vous pouvez l’arrêter à tout moment.',
    allIndexed: 'Tout est étiqueté.',
    indexFailed: 'Indexation arrêtée : {message}',
    newImportsNote: 'Les photos et vidéos que vous importez désormais sont étiquetées automatiquement.'
  }
};

export default fr;
