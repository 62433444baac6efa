// The settings screen's messages, merged into the English catalogue. Before "cores", "core", "GB"
// and "MB" stand no-break spaces.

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
    privacyHeading: 'Privacy',
    updatesHeading: 'Updates',
    groupDescription: {
      library: 'The one folder on disk that holds your photos and everything the app knows about them.',
      storage: 'How much space thumbnails may take on this computer.',
      performance: 'How much of this computer Quillory uses for AI and imports. A change applies to the next scan or import.',
      language: 'The language the app speaks. Your photos and the names you give people are never translated.',
      theme: 'Follow the system, or pick one.',
      privacy: 'What leaves this computer, and only if you say so.',
      updates: 'At every start Quillory asks its update service for the newest version number. Nothing about you or your photos is sent.'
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
      notYet: 'Not synced yet'
    },
    theme: {
      label: 'Theme',
      selectAriaLabel: 'Select theme',
      light: 'Light',
      dark: 'Dark',
      system: 'System'
    }
  },
  liveText: {
    intro: 'Reads the text in your photos so you can select it in the viewer and find photos by the words in them. Everything runs on this computer.'
  },
  scenes: {
    intro: 'Recognizes what is in your photos and videos, like dogs, beaches or birthdays, so search can find them. Everything runs on this computer.'
  }
};

export default en;
