// The people screens' messages, merged into the fr catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'Personnes',
    addName: 'Ajouter un nom',
    cancel: 'Annuler',
    hidden: 'Masquées',
    hiddenWithCount: 'Masquées · {count, number}',
    hideThisPersonAriaLabel: 'Masquer cette personne',
    unhideThisPersonAriaLabel: 'Afficher cette personne',
    personNameAriaLabel: 'Nom de la personne',
    photoUnit: '{count, plural, one {photo} other {photos}}',
    photographUnit: '{count, plural, one {photographie} other {photographies}}',
    scanning: 'Analyse…',
    unnamed: 'Sans nom',
    unnamedPerson: 'Personne sans nom',
    view: { ariaLabel: 'Affichage', grid: 'Grille', graph: 'Graphe' },
    sort: { mostPhotos: 'Le plus de photos', fewestPhotos: 'Le moins de photos', nameAsc: 'Nom A–Z', nameDesc: 'Nom Z–A' },
    empty: {
      title: 'Des visages, trouvés.',
      body: 'Quillory peut analyser discrètement votre photothèque et regrouper les personnes qu’elle contient. Rien ne quitte votre machine — la reconnaissance des visages s’exécute localement, quand votre machine est inactive.',
      startScanning: 'Lancer l’analyse',
      fineprint: 'Vous pouvez suspendre ou arrêter l’analyse à tout moment dans les Réglages.',
      rescanPrompt: 'Déjà analysée mais rien ici ?',
      rescanEverything: 'Tout réanalyser',
      unavailable: 'La reconnaissance des visages n’est pas disponible.',
      reconsider: 'Reconsidérer'
    },
    error: { dismissAriaLabel: 'Fermer l’erreur' },
    setup: {
      eyebrow: 'Pour commencer —',
      download: {
        title: 'Télécharger les modèles d’ici',
        body: 'Quillory récupère deux fichiers ({size}) dans {dir} : le détecteur de visages et l’encodeur de visages. Ils restent sur votre machine et permettent ensuite à la reconnaissance des visages de fonctionner entièrement hors ligne.',
        done: 'Modèles installés. Lancez une analyse pour trouver des visages.',
        running: 'Téléchargement des modèles…',
        cancelling: 'Annulation…',
        cancel: 'Annuler',
        button: 'Télécharger les modèles',
        retry: 'Réessayer',
        skipped: 'déjà installé',
        runtime: 'Le premier téléchargement installe aussi le moteur de reconnaissance de {size}.',
        manualHint: 'Vous préférez le faire à la main ? Les étapes ci-dessous fonctionnent toujours.',
        error: {
          network: 'Le téléchargement n’a pas pu joindre le serveur. Vérifiez votre connexion et réessayez.',
          checksum: 'La copie de {file} sur le serveur n’est pas le fichier publié : elle contient d’autres octets, elle a donc été supprimée, et la télécharger à nouveau donne les mêmes octets. Placez le {file} publié sur le miroir.',
          answered: 'Le serveur de modèles a répondu {status} pour {file} au lieu de l’envoyer. Vérifiez son adresse dans Réglages › Téléchargement des modèles, et qu’il contient tous les fichiers de modèles.',
          answeredEnvironment: 'Le serveur de modèles de QUILLORY_MODELS_URL ({address}) a répondu {status} pour {file} au lieu de l’envoyer. Vérifiez l’adresse de cette variable, et que le serveur contient tous les fichiers de modèles.',
          noServer: 'Aucun serveur de modèles n’est configuré : aucun service ne répond à l’adresse intégrée. Mettez en place un miroir comme le décrit « Models and the inference runtime » dans le README de Quillory, et saisissez son adresse dans Réglages › Téléchargement des modèles.',
          disk: 'Les modèles n’ont pas pu être écrits sur le disque. Vérifiez l’espace libre et les droits du dossier.'
        }
      },
      mirror: 'Ou installez un miroir des modèles, comme l’explique « Models and the inference runtime » dans le README de Quillory, puis saisissez son adresse dans Réglages › Téléchargement des modèles.',
      step1: { title: 'Installer ONNX Runtime.', bodyBefore: 'Prenez libonnxruntime.so.1 pour votre système dans le paquet', bodyAfter: '.' },
      step2: { title: 'Télécharger les modèles de visages.', bodyBefore: 'Deux fichiers du pack', bodyAfter: '.' },
      step3: {
        titleBefore: 'Placez-les dans',
        titleAfter: '.',
        line: 'Déposez-les tels quels — inutile de les renommer :',
        missingLabel: 'Il manque encore :'
      },
      optOut: 'Non merci — masquer ceci.'
    },
    grid: {
      subheadFound: '{count, plural, one {# personne trouvée} other {# personnes trouvées}}',
      subheadNamed: '{count, plural, one {# nommée} other {# nommées}}',
      subheadHidden: '{count, plural, one {# masquée} other {# masquées}}',
      scanNew: '{count, plural, one {Analyser # nouvelle} other {Analyser # nouvelles}}',
      lookAgain: 'Chercher à nouveau',
      lookAgainTitle: 'Redétecter les visages dans toutes les photographies. Les personnes nommées sont conservées.',
      showHiddenAriaLabel: 'Afficher les personnes masquées',
      startOver: 'Recommencer',
      startOverTitle: 'Supprimer chaque personne nommée et chaque visage déplacé, puis tout redétecter.',
      scanningPlaceholder: 'Analyse de votre photothèque — les personnes apparaîtront ici à mesure qu’elles sont trouvées.',
      closing: 'Toutes les personnes trouvées.',
      closingCount: '{count, plural, one {# personne} other {# personnes}}'
    },
    scan: {
      groupingFaces: 'Regroupement des visages…',
      findingFaces:
        'Recherche des visages · {done, number} sur {total, number} photographies · {found, plural, =0 {aucune nouvelle personne} one {# nouvelle personne} other {# nouvelles personnes}}'
    },
    reset: {
      title: 'Recommencer la reconnaissance des visages ?',
      description:
        'Cela supprime chaque personne nommée, chaque visage déplacé ou séparé et tous les visages détectés — puis tout est redétecté. Vos photos ne sont pas touchées, mais ce travail ne peut pas être annulé.',
      confirm: 'Supprimer et réanalyser',
      confirming: 'Réinitialisation…'
    },
    tile: { renameAriaLabel: 'Renommer {name}' },
    menu: { rename: 'Renommer', hide: 'Masquer', unhide: 'Afficher', merge: 'Fusionner…', delete: 'Supprimer' },
    detail: {
      backAriaLabel: 'Retour aux personnes',
      merge: 'Fusionner…',
      mergeAriaLabel: 'Fusionner avec une autre personne',
      hide: 'Masquer',
      unhide: 'Afficher',
      delete: 'Supprimer',
      deleteAriaLabel: 'Supprimer cette personne',
      editNameAriaLabel: 'Modifier le nom',
      photographsEyebrow: 'Photographies',
      pullingPhotographs: 'Chargement des photographies…',
      emptyTitle: 'Aucune photographie pour l’instant.',
      emptyBody: '— Réanalysez après d’autres importations pour compléter cette personne.',
      bulkBarAriaLabel: 'Visages sélectionnés',
      facesSelected: '{count, plural, one {# visage sélectionné} other {# visages sélectionnés}}',
      clear: 'Effacer',
      moveTo: 'Déplacer vers…',
      firstPhotographed: 'Première photo'
    },
    faceTile: {
      openAriaLabel: 'Ouvrir la photo',
      missingThumb: 'pas de vignette',
      selectAriaLabel: 'Sélectionner ce visage',
      moveAriaLabel: 'Déplacer vers une autre personne',
      lowQualityTitle: 'Visage de faible qualité',
      setAsKeyPhotoToast: 'Définie comme photo principale'
    },
    faceMenu: {
      open: 'Ouvrir la photo',
      setCover: 'Définir comme photo principale',
      reassign: '{count, plural, one {Déplacer vers une autre personne…} other {Déplacer # visages vers une autre personne…}}'
    },
    merge: {
      title: 'Déplacer les photos de {name} vers…',
      description: 'Choisissez la personne avec qui fusionner ces photographies.',
      searchPlaceholder: 'Rechercher des personnes',
      targetsAriaLabel: 'Cibles de fusion',
      noMatches: 'Aucune personne correspondante.',
      confirm: 'Fusionner avec {name}',
      confirmDefault: 'Fusionner'
    },
    reassign: {
      titleSingle: 'Déplacer ce visage vers…',
      titleMultiple: 'Déplacer {count} photos vers…',
      description:
        '{count, plural, one {Choisissez la personne que montre vraiment cette photographie, ou créez-en une nouvelle.} other {Choisissez la personne que montrent vraiment ces photographies, ou créez-en une nouvelle.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# photographie} other {# photographies}} ·',
      currentlyIn: 'Actuellement dans',
      searchPlaceholder: 'Rechercher ou nommer une nouvelle personne',
      createNew: 'Créer une nouvelle personne',
      createNewNamed: 'Créer une nouvelle personne « {name} »',
      targetsAriaLabel: 'Cibles de déplacement',
      noMatches: 'Aucune personne correspondante — créez-en une ci-dessus.',
      confirm: 'Déplacer vers {name}',
      confirmDefault: 'Déplacer'
    },
    delete: {
      title: 'Supprimer {name} ?',
      titleDefault: 'cette personne',
      description:
        'Ses photographies restent dans votre photothèque — seul le regroupement est supprimé. La prochaine analyse essaiera de les regrouper dans une nouvelle personne.',
      confirm: 'Supprimer',
      confirming: 'Suppression…'
    },
    graph: {
      ariaLabel:
        'Graphe des liens entre {count, plural, one {# personne} other {# personnes}}. Utilisez la grille pour atteindre chaque personne au clavier.',
      noTies: 'Aucune paire de personnes ne partage encore de photographie.',
      keyTitle: 'Une couleur est un cercle de personnes qui partagent des photographies',
      keyAroundPerson: 'Autour de {name} · {count, number}',
      keyUnnamedCircle: 'Cercle sans nom · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# photographie} other {# photographies}} · avec {tieCount, plural, one {# personne} other {# personnes}}',
      fit: 'Ajuster',
      fitTitle: 'Faire tenir tout le monde dans la fenêtre',
      zoomInTitle: 'Zoom avant',
      zoomOutTitle: 'Zoom arrière'
    }
  },
  ml: {
    runningOn: 'En cours sur « {device} ».',
    notPublished: 'pas le fichier publié : téléchargez-le à nouveau',
    notPublishedFiles: '{count, plural, one {{files} n’est pas le fichier publié : téléchargez-le à nouveau.} other {{files} ne sont pas les fichiers publiés : téléchargez-les à nouveau.}}'
  }
};

export default people;
