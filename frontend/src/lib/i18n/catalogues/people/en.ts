// The people screens' messages, merged into the en catalogue.

const people = {
  people: {
    eyebrow: 'People',
    addName: 'Add name',
    cancel: 'Cancel',
    hidden: 'Hidden',
    hiddenWithCount: 'Hidden · {count, number}',
    hideThisPersonAriaLabel: 'Hide this person',
    unhideThisPersonAriaLabel: 'Unhide this person',
    personNameAriaLabel: 'Person name',
    photoUnit: '{count, plural, one {photo} other {photos}}',
    photographUnit: '{count, plural, one {photograph} other {photographs}}',
    scanning: 'Scanning…',
    unnamed: 'Unnamed',
    unnamedPerson: 'Unnamed person',
    view: { ariaLabel: 'View', grid: 'Grid', graph: 'Graph' },
    sort: { mostPhotos: 'Most photos', fewestPhotos: 'Fewest photos', nameAsc: 'Name A–Z', nameDesc: 'Name Z–A' },
    empty: {
      title: 'Faces, found.',
      body: 'Quillory can quietly scan your library and group the people in it. Nothing is sent off your machine — face recognition runs locally, when your machine is idle.',
      startScanning: 'Start scanning',
      fineprint: 'You can pause or stop scanning at any time from Settings.',
      rescanPrompt: 'Already scanned but nothing here?',
      rescanEverything: 'Re-scan everything',
      unavailable: 'Face recognition is not available.',
      reconsider: 'Reconsider'
    },
    error: { dismissAriaLabel: 'Dismiss error' },
    setup: {
      eyebrow: 'To begin —',
      download: {
        title: 'Download the models from here',
        body: 'Quillory fetches two files ({size}) into {dir}: the face detector and the face embedder. They stay on your machine, and they are what lets face recognition run entirely offline afterwards.',
        done: 'Models installed. Run a scan to find faces.',
        running: 'Downloading models…',
        cancelling: 'Cancelling…',
        cancel: 'Cancel',
        button: 'Download models',
        retry: 'Try again',
        skipped: 'already installed',
        runtime: 'The first download also installs the {size} recognition engine.',
        manualHint: 'Prefer to do it by hand? The steps below still work.',
        error: {
          network: 'The download could not reach the server. Check your connection and try again.',
          checksum: 'The server’s copy of {file} is not the published file: it holds other bytes, so it was discarded, and downloading it again gets the same bytes. Put the published {file} on the mirror.',
          answered: 'The model server answered {status} for {file} instead of sending it. Check its address under Settings › Model downloads, and that it holds every model file.',
          answeredEnvironment: 'The model server in QUILLORY_MODELS_URL ({address}) answered {status} for {file} instead of sending it. Check that variable’s address, and that the server holds every model file.',
          noServer: 'No model server is set up: no service runs at the built-in address. Set up a mirror as “Models and the inference runtime” in Quillory’s README describes, and enter its address under Settings › Model downloads.',
          disk: 'The models could not be written to disk. Check free space and folder permissions.'
        }
      },
      mirror: 'Or set up a mirror of the models, as “Models and the inference runtime” in Quillory’s README describes, and enter its address under Settings › Model downloads.',
      step1: { title: 'Install ONNX Runtime.', bodyBefore: 'Take libonnxruntime.so.1 for your system out of the', bodyAfter: ' package.' },
      step2: { title: 'Download the face models.', bodyBefore: 'Two files from the', bodyAfter: 'pack.' },
      step3: {
        titleBefore: 'Place them in',
        titleAfter: '.',
        line: 'Drop them in as-is — no rename needed:',
        missingLabel: 'Still missing:'
      },
      optOut: 'I’d rather not — hide this.'
    },
    grid: {
      subheadFound: '{count, plural, one {# person found} other {# people found}}',
      subheadNamed: '{count, plural, one {# named} other {# named}}',
      subheadHidden: '{count, plural, one {# hidden} other {# hidden}}',
      scanNew: '{count, plural, one {Scan # new} other {Scan # new}}',
      lookAgain: 'Look again',
      lookAgainTitle: 'Re-detect faces across every photograph. The people you’ve named are kept.',
      showHiddenAriaLabel: 'Show hidden people',
      startOver: 'Start over',
      startOverTitle: 'Delete every named person and every face you’ve moved, then re-detect from scratch.',
      scanningPlaceholder: 'Scanning your library — people will appear here as they’re found.',
      closing: 'Everyone you’ve found.',
      closingCount: '{count, plural, one {# person} other {# people}}'
    },
    scan: {
      groupingFaces: 'Grouping faces…',
      findingFaces:
        'Finding faces · {done, number} of {total, number} photographs · {found, plural, =0 {no new people yet} one {# new person} other {# new people}}'
    },
    reset: {
      title: 'Start over with face recognition?',
      description:
        'This deletes every person you’ve named, every face you’ve moved or split, and all detected faces — then re-detects everyone from scratch. Your photos aren’t touched, but this curation can’t be undone.',
      confirm: 'Delete & rescan',
      confirming: 'Resetting…'
    },
    tile: { renameAriaLabel: 'Rename {name}' },
    menu: { rename: 'Rename', hide: 'Hide', unhide: 'Unhide', merge: 'Merge…', delete: 'Delete' },
    detail: {
      backAriaLabel: 'Back to People',
      merge: 'Merge…',
      mergeAriaLabel: 'Merge into another person',
      hide: 'Hide',
      unhide: 'Unhide',
      delete: 'Delete',
      deleteAriaLabel: 'Delete this person',
      editNameAriaLabel: 'Edit name',
      photographsEyebrow: 'Photographs',
      pullingPhotographs: 'Pulling photographs…',
      emptyTitle: 'No photographs yet.',
      emptyBody: '— Re-scan after importing more to populate this person.',
      bulkBarAriaLabel: 'Selected faces',
      facesSelected: '{count, plural, one {# face selected} other {# faces selected}}',
      clear: 'Clear',
      moveTo: 'Move to…',
      firstPhotographed: 'First photographed'
    },
    faceTile: {
      openAriaLabel: 'Open photo',
      missingThumb: 'no thumb',
      selectAriaLabel: 'Select this face',
      moveAriaLabel: 'Move to another person',
      lowQualityTitle: 'Low quality face',
      setAsKeyPhotoToast: 'Set as key photo'
    },
    faceMenu: {
      open: 'Open photo',
      setCover: 'Set as key photo',
      reassign: '{count, plural, one {Move to another person…} other {Move # faces to another person…}}'
    },
    merge: {
      title: 'Move {name}’s photos into…',
      description: 'Pick the person to merge these photographs into.',
      searchPlaceholder: 'Search people',
      targetsAriaLabel: 'Merge targets',
      noMatches: 'No matching people.',
      confirm: 'Merge into {name}',
      confirmDefault: 'Merge'
    },
    reassign: {
      titleSingle: 'Move this face to…',
      titleMultiple: 'Move {count} photos to…',
      description:
        '{count, plural, one {Pick the person this photograph actually shows, or create a new one.} other {Pick the person these photographs actually show, or create a new one.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# photograph} other {# photographs}} ·',
      currentlyIn: 'Currently in',
      searchPlaceholder: 'Search or name a new person',
      createNew: 'Create new person',
      createNewNamed: 'Create new person “{name}”',
      targetsAriaLabel: 'Reassign targets',
      noMatches: 'No matching people — create a new one above.',
      confirm: 'Move to {name}',
      confirmDefault: 'Move'
    },
    delete: {
      title: 'Delete {name}?',
      titleDefault: 'this person',
      description:
        'Their photographs stay in your library — only the grouping is removed. The next re-scan will try to cluster them into a new person.',
      confirm: 'Delete',
      confirming: 'Deleting…'
    },
    graph: {
      ariaLabel:
        'Connection graph of {count, plural, one {# person} other {# people}}. Use the Grid view to reach each person with the keyboard.',
      noTies: 'No two people share a photograph yet.',
      keyTitle: 'A colour is a circle of people who share photographs',
      keyAroundPerson: 'Around {name} · {count, number}',
      keyUnnamedCircle: 'Unnamed circle · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# photograph} other {# photographs}} · with {tieCount, plural, one {# person} other {# people}}',
      fit: 'Fit',
      fitTitle: 'Fit everyone in the window',
      zoomInTitle: 'Zoom in',
      zoomOutTitle: 'Zoom out'
    }
  },
  ml: {
    runningOn: 'Running on “{device}”.',
    notPublished: 'not the published file: download it again',
    notPublishedFiles: '{count, plural, one {{files} is not the published file: download it again.} other {{files} are not the published files: download them again.}}'
  }
};

export default people;
