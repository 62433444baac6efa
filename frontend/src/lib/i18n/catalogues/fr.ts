import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseFr from './browse/fr';
import viewing from './viewing/fr';
import editing from './editing/fr';
import places from './places/fr';
import people from './people/fr';
import settingsPart from './settings/fr';

// French typography: a narrow no-break space (U+202F) before « ? ! ; : » and inside guillemets.
const moveLeft = 'Déplacer la sélection vers la gauche';
const moveRight = 'Déplacer la sélection vers la droite';
const moveUp = 'Déplacer la sélection vers le haut';
const moveDown = 'Déplacer la sélection vers le bas';
const moveToTrash = 'Supprimer la sélection (va dans « Supprimés récemment »)';
const selectAll = 'Sélectionner toutes les photos';
const clearSelection = 'Désélectionner tout';
const zoomIn = 'Zoom avant';
const zoomOut = 'Zoom arrière';
const zoomReset = 'Réinitialiser le zoom';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'Ouverture de la photothèque…'
  },
  splash: {
    steps: {
      starting: 'Démarrage de Quillory',
      openLibrary: 'Ouverture de votre photothèque',
      migrateDatabase: 'Mise à jour de la base de la photothèque',
      repairDetails: 'Réparation des détails des photos',
      loadLibraryData: 'Chargement des albums et des réglages'
    },
    failures: {
      mainWindowUnresponsive:
        'La fenêtre de Quillory ne s’est pas ouverte. Réessayez, ou quittez puis rouvrez Quillory.',
      libraryInUse:
        'Cette photothèque est déjà ouverte dans une autre fenêtre de Quillory. Passez à cette fenêtre, ou quittez-la et réessayez.',
      libraryOpenFailed:
        'Impossible d’ouvrir votre photothèque. Vérifiez que son dossier est accessible, puis réessayez.',
      migrationFailed:
        'Impossible de mettre à jour la base de la photothèque. Vérifiez que son dossier n’est pas en lecture seule, puis réessayez.',
      loadFailed: 'Impossible de charger vos albums et vos réglages. Réessayez.'
    },
    versionLabel: 'Version {version}',
    running: '{step}…',
    notNeeded: 'Inutile',
    tryAgain: 'Réessayer',
    quit: 'Quitter Quillory',
    ended: 'Quillory est fermé. Vous pouvez fermer cette page.'
  },
  welcome: {
    heading: 'Bienvenue.',
    body: 'Vos photos vivent dans un simple dossier, que vous pouvez parcourir, sauvegarder ou déplacer à tout moment.',
    startFresh: 'Partir de zéro',
    changeLocation: 'Changer d’emplacement…',
    createLibrary: 'Créer la photothèque',
    creatingLibrary: 'Création de la photothèque…',
    or: 'ou',
    adoptFolder: 'Utiliser un dossier de photos…',
    adoptFolderHint: 'Les fichiers peuvent rester où ils sont.',
    openExistingLibrary: 'Ouvrir une photothèque existante…',
    openExistingHint: 'Choisissez une photothèque Quillory créée auparavant.',
    notALibrary: 'Ce dossier n’est pas une photothèque Quillory.'
  },
  locate: {
    heading: 'Photothèque introuvable',
    bodyBefore: 'Quillory a ouvert votre photothèque pour la dernière fois ici :',
    bodyAfter:
      '. Le dossier a peut-être été déplacé ou renommé, ou il se trouve sur un disque déconnecté.',
    locateLibrary: 'Localiser la photothèque…',
    locating: 'Recherche…'
  },
  pathDialog: {
    fileTitle: 'Ouvrir un fichier',
    filesTitle: 'Ouvrir des fichiers',
    folderTitle: 'Choisir un dossier',
    saveTitle: 'Enregistrer sous',
    hint: 'Saisissez le chemin complet sur l’ordinateur où Quillory s’exécute, en commençant par /.',
    hintSeveral: 'Saisissez les chemins complets sur l’ordinateur où Quillory s’exécute, un par ligne, chacun commençant par /.',
    pathLabel: 'Chemin',
    pathsLabel: 'Chemins, un par ligne',
    open: 'Ouvrir',
    choose: 'Choisir',
    save: 'Enregistrer',
    cancel: 'Annuler'
  },
  adopt: {
    title: 'Ajouter vos photos existantes',
    description: 'Ce dossier devient votre photothèque. Choisissez ce qu’il advient des fichiers qu’il contient.',
    keepInPlace: 'Laisser les fichiers en place',
    keepInPlaceHint: 'L’organisation de vos dossiers reste intacte. Les photos sont indexées, jamais déplacées.',
    reorganize: 'Ranger dans des dossiers par date',
    reorganizeHint:
      'Les fichiers sont rangés dans des dossiers Année/Événement. Les doublons restent où ils sont et sont ignorés.',
    cancel: 'Annuler'
  },
  incompatible: {
    heading: 'Cette photothèque n’est pas compatible',
    bodyBefore: 'Cette photothèque déclare la version de schéma',
    bodyAfter:
      ', que cette version de Quillory ne prend pas en charge. Si la photothèque est plus récente, mettez Quillory à jour vers la dernière version. Si elle est plus ancienne, y compris une ancienne photothèque v1, cette version crée uniquement de nouvelles photothèques : les plus anciennes ne peuvent pas être ouvertes.',
    openDifferentLibrary: 'Ouvrir une autre photothèque…',
    opening: 'Ouverture…',
    getLatestVersion: 'Obtenir la dernière version'
  },
  updates: {
    banner: {
      message: 'Quillory {version} est prêt à être téléchargé.',
      download: 'Télécharger',
      notNow: 'Plus tard'
    }
  },
  crashReports: {
    banner: {
      message: 'Nous aider à corriger les plantages ? Les rapports décrivent l’erreur, jamais vos photos.',
      enable: 'Envoyer les rapports de plantage',
      notNow: 'Plus tard'
    }
  },
  shortcuts: {
    dialogTitle: 'Raccourcis clavier',
    dialogDescription: 'Tous les raccourcis de Quillory, regroupés selon l’endroit où ils fonctionnent.',
    close: 'Fermer',
    surface: {
      global: 'Partout',
      library: 'Photothèque',
      recents: 'Récents',
      recentlyDeleted: 'Supprimés récemment',
      viewer: 'Visionneuse',
      editor: 'Éditeur',
      search: 'Recherche'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Maj',
      delete: 'Suppr',
      enter: 'Entrée',
      escape: 'Échap',
      space: 'Espace',
      home: 'Début',
      end: 'Fin',
      pageUp: 'Page préc.',
      pageDown: 'Page suiv.',
      arrowLeft: 'Gauche',
      arrowRight: 'Droite',
      arrowUp: 'Haut',
      arrowDown: 'Bas'
    },
    global: {
      search: 'Rechercher dans la photothèque',
      'toggle-sidebar': 'Afficher ou masquer la barre latérale',
      import: 'Importer des photos et des vidéos',
      'keyboard-map': 'Afficher les raccourcis clavier'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Aller à la première photo',
      'jump-last': 'Aller à la dernière photo',
      'page-up': 'Remonter d’une page',
      'page-down': 'Descendre d’une page',
      'open-viewer-enter': 'Ouvrir la visionneuse',
      'open-viewer-space': 'Ouvrir la visionneuse',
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
      delete: 'Supprimer la sélection (demande confirmation)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'Fermer la visionneuse',
      previous: 'Afficher la photo précédente',
      next: 'Afficher la photo suivante',
      first: 'Afficher la première photo',
      last: 'Afficher la dernière photo',
      'toggle-info': 'Afficher ou masquer les infos de la photo',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'Sélectionner tout le texte de la photo (Texte en direct)'
    },
    editor: {
      close: 'Fermer l’éditeur',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'Ouvrir le résultat sélectionné',
      close: 'Fermer la recherche'
    }
  },
  progress: {
    counts: '{done, number} sur {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} Mo',
    gigabytes: '{value, number} Go',
    bytesOf: '{done} sur {total}',
    durationMinutes: '{minutes, number} min {seconds, number} s',
    durationSeconds: '{seconds, number} s'
  },
  library: {
    header: {
      libraryAt: 'Photothèque dans {root}',
      assetCount: '{count, plural, one {# élément} other {# éléments}}'
    },
    offlineBanner: 'Dossier de la photothèque inaccessible. Les modifications restent sur cet ordinateur.'
  }
};

const fr: Catalogue = mergeCatalogueParts(browseFr, own, settingsPart, places, viewing, editing, people);

export default fr;
