// The map's texts and those of its storage settings.
const places = {
  map: {
    eyebrow: 'Map',
    subheadWithLocation: '{count, plural, one {# photo} other {# photos}} with location',
    canvasAriaLabel: 'Map of geo-tagged photos',
    loadingStatus: 'Loading…',
    emptyTitle: 'No photos with location data yet.',
    emptyBody: 'Photos taken on phones usually carry GPS in their EXIF. Once you import some, they’ll land here.',
    unavailableTitle: 'The map needs the internet.',
    unavailableBody: 'Connect, or download the offline world map in Settings.',
    notInstalled: 'The world map is not installed, so only your photos’ places are shown.',
    openSettings: 'Open Map Settings',
    popup: {
      openPhotoAriaLabel: 'Open photo',
      previousAriaLabel: 'Previous photo',
      nextAriaLabel: 'Next photo',
      counter: '{position, number} of {count, number}',
      multiplePhotosAriaLabel: 'Photos at this location',
      singlePhotoAriaLabel: 'Photo preview'
    }
  },
  settings: {
    mapHeading: 'Map',
    groupDescription: {
      map: 'Keep a world map on this computer for when you’re offline.'
    },
    map: {
      packLabel: 'Offline world map',
      packDescription: 'Countries, coastlines and big cities without the internet',
      packSize: '{size} download',
      installed: 'Installed',
      downloading: 'Downloading…',
      cancel: 'Cancel',
      download: 'Download',
      retry: 'Try again',
      cacheLabel: 'Saved map areas',
      cacheDescription: 'Places you have looked at stay on the map offline.',
      cacheEmpty: 'Nothing saved yet.',
      clear: 'Clear'
    }
  }
};

export default places;
