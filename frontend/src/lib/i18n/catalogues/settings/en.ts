// The settings screen's messages, merged into the English catalogue. Before "cores", "core", "GB"
// and "MB" stand no-break spaces.

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'Download',
  installed: 'Installed',
  downloading: 'Downloading…',
  cancel: 'Cancel',
  retry: 'Try again',
  index: 'Index library'
};

const en = {
  settings: {
    title: 'Settings',
    subhead: 'Quillory {version}',
    backToLibrary: 'Back to library',
    libraryHeading: 'Library',
    storageHeading: 'Storage',
    performanceHeading: 'Performance',
    language: 'Language',
    liveTextHeading: 'Live Text',
    scenesHeading: 'Scenes and objects',
    modelsHeading: 'Model downloads',
    models: {
      label: 'Model server',
      placeholder: 'http://mirror-host:8000',
      builtin: 'Leave it empty for the built-in server, {address}. A mirror on your network serves the same files; Quillory’s README tells how to set one up.',
      environment: 'Quillory was started with QUILLORY_MODELS_URL set to {address}: downloads come from there, not from the address above.',
      save: 'Save',
      saved: 'Saved. The next download uses it.',
      invalid: 'Quillory can’t use this address:',
      saveFailed: 'Couldn’t save the address. Try again.'
    },
    services: {
      updatesLabel: 'Update service',
      crashLabel: 'Crash-report service',
      placeholder: 'https://server.example',
      hint: 'No such service runs at a built-in address, so Quillory asks none until you enter one’s address here.',
      environment: 'Quillory was started with {variable} set to {address}: that address is used, not the one above.',
      saved: 'Saved.'
    },
    privacyHeading: 'Privacy',
    updatesHeading: 'Updates',
    groupDescription: {
      library: 'The one folder on disk that holds your photos and everything the app knows about them.',
      storage: 'How much space thumbnails may take on this computer.',
      performance: 'How much of this computer Quillory uses for AI and imports. A change applies to the next scan or import.',
      language: 'The language the app speaks. Your photos and the names you give people are never translated.',
      theme: 'Follow the system, or pick one.',
      models: 'Where Quillory downloads its AI models and the offline map from.',
      privacy: 'What leaves this computer, and only if you say so.',
      updates: 'Once an update service’s address is set here, Quillory asks it for the newest version number at every start. Nothing about you or your photos is sent.'
    },
    locationLabel: 'Location',
    locationCopy: 'Copy',
    locationCopied: 'Copied',
    locationCopyError: 'Couldn’t copy the location. Try again.',
    healthLabel: 'Library health',
    checkingStatus: 'Checking…',
    checkNow: 'Check now',
    checkNowError: 'Couldn’t check the library — try again in a moment.',
    backupHint: 'Your library is one folder: {root}. Copy it anywhere to back up your photos, albums, people and edits.',
    health: {
      notCheckedYet: 'Not checked yet',
      today: 'today',
      daysAgo: '{days, plural, one {# day ago} other {# days ago}}',
      outcomeOk: 'OK',
      outcomeProblem: 'Problem detected',
      checked: 'Checked {when} · {outcome}'
    },
    sync: {
      label: 'Shared folder',
      waiting: '{count, plural, one {# change waiting} other {# changes waiting}}',
      justNow: 'Synced just now',
      minutesAgo: '{count, plural, one {Synced # min ago} other {Synced # min ago}}',
      hoursAgo: '{count, plural, one {Synced # hour ago} other {Synced # hours ago}}',
      daysAgo: '{count, plural, one {Synced # day ago} other {Synced # days ago}}',
      notYet: 'Not synced yet',
      pullFailed: 'Other computers’ changes could not be applied. The next sync tries again.',
      shareFailed: 'The shared folder returned an error. Changes stay on this computer until it answers.',
      scanFailed: 'Some files could not be indexed. The next scan tries again.',
      scansWait: 'The shared folder does not answer. Scans wait until it does.'
    },
    performance: {
      selectAriaLabel: 'Performance',
      auto: 'Auto',
      autoDescription: 'Light on computers with up to 8 cores or under 12 GB of memory, Full on larger ones.',
      light: 'Light',
      lightDescription: 'Keeps two cores free for you. Scans and imports take longer.',
      full: 'Full',
      fullDescription: 'Uses most of this computer. Scans and imports finish sooner.',
      resolved: 'Auto on this computer: {profile}, {cores, plural, one {# core} other {# cores}}, {memory, number} GB',
      saveFailed: 'Couldn’t save Performance. Try again.'
    },
    storage: {
      cacheLabel: 'Thumbnail cache',
      cacheDescription: 'Thumbnails from the shared folder stay on this computer, so scrolling stays fast.',
      cacheEmpty: 'Nothing kept yet.',
      capacityAriaLabel: 'Size of the thumbnail cache',
      localRoot: 'This library is on this computer, so Quillory reads its thumbnails directly.',
      saveFailed: 'Could not save the size. Try again.'
    },
    crashReports: {
      label: 'Send crash reports',
      description: 'Off unless you turn it on. After a crash, Quillory saves a report and sends it to its crash-report service at the next start. A report holds the error, where in the code it happened, the app version and the operating system — never your photos, file names or anything that identifies you.',
      noService: 'No crash-report service is set, so no report is sent. Enter the service’s address to send reports.'
    },
    theme: {
      label: 'Theme',
      selectAriaLabel: 'Select theme',
      light: 'Light',
      dark: 'Dark',
      system: 'System'
    }
  },
  updates: {
    settings: {
      checking: 'Checking for updates…',
      upToDate: 'Quillory {current} is the newest version.',
      available: 'Quillory {latest} is ready to download. You have {current}.',
      failed: 'Quillory’s update service could not be reached. Check your connection and try again.',
      noService: 'No update service is set, so Quillory asks none. Enter the service’s address to check for updates.',
      check: 'Check for updates',
      download: 'Download'
    }
  },
  liveText: {
    intro: 'Reads the text in your photos so you can select it in the viewer and find photos by the words in them. Everything runs on this computer.',
    status: '{scanned, plural, one {# photo indexed} other {# photos indexed}} · {pending, plural, one {# waiting} other {# waiting}}',
    setupHint: 'Download a language pack to start. Packs are one-time downloads that stay on this computer.',
    runtimeHint: 'The first download also installs the {size} recognition engine.',
    pack: {
      latin: { name: 'Latin', description: 'English, German, French, Hungarian, Italian, …' },
      cjk: { name: 'Chinese & Japanese', description: 'Simplified and traditional Chinese, Japanese, English' },
      cyrillic: { name: 'Cyrillic', description: 'Russian, Ukrainian, Bulgarian, Serbian, …' },
      size: '{size} download'
    },
    ...modelButtons,
    indexing: 'Indexing…',
    indexDescription: 'Reads the text in every photo that has not been read yet. You can stop it from the activity ring.',
    allIndexed: 'Every photo is indexed.',
    indexFailed: 'Indexing stopped: {message}',
    newImportsNote: 'Photos you import from now on are read automatically.'
  },
  scenes: {
    intro: 'Recognizes what is in your photos and videos, like dogs, beaches or birthdays, so search can find them. Everything runs on this computer.',
    status: '{tagged, plural, one {# item tagged} other {# items tagged}} · {pending, plural, one {# waiting} other {# waiting}}',
    unavailable: 'Scenes and objects are not available in this version: its scene model and labels are not published yet.',
    setupHint: 'Download the model to start. It is a one-time download that stays on this computer.',
    runtimeHint: 'The first download also installs the {size} recognition engine.',
    model: { name: 'Scene model', description: 'About 200 scenes and objects, searchable in every app language', size: '{size} download' },
    ...modelButtons,
    indexDescription: 'Tags every photo and video that has no tags yet. You can stop it any time.',
    allIndexed: 'Everything is tagged.',
    indexFailed: 'Indexing stopped: {message}',
    newImportsNote: 'Photos and videos you import from now on are tagged automatically.'
  }
};

export default en;
