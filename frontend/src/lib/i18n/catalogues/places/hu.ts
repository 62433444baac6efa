const places = {
  map: {
    eyebrow: 'Térkép',
    subheadWithLocation: '{count, plural, one {# fotó} other {# fotó}} hellyel',
    canvasAriaLabel: 'A helyadatos fotók térképe',
    loadingStatus: 'Betöltés…',
    emptyTitle: 'Még nincs helyadatos fotó.',
    emptyBody: 'A telefonnal készült fotók EXIF-adataiban általában ott a GPS. Amint importálsz ilyet, itt jelennek meg.',
    unavailableTitle: 'A térképhez internet kell.',
    unavailableBody: 'Csatlakozz, vagy töltsd le az offline világtérképet a Beállításokban.',
    notInstalled: 'A világtérkép nincs telepítve, ezért csak a fotóid helyei látszanak.',
    openSettings: 'Térképbeállítások megnyitása',
    popup: {
      openPhotoAriaLabel: 'Fotó megnyitása',
      previousAriaLabel: 'Előző fotó',
      nextAriaLabel: 'Következő fotó',
      counter: '{position, number} / {count, number}',
      multiplePhotosAriaLabel: 'Fotók ezen a helyen',
      singlePhotoAriaLabel: 'Fotó előnézete'
    }
  },
  settings: {
    mapHeading: 'Térkép',
    groupDescription: {
      map: 'Tarts egy világtérképet ezen a számítógépen arra az esetre, ha nincs internet.'
    },
    map: {
      packLabel: 'Offline világtérkép',
      packDescription: 'Országok, partvonalak és nagyvárosok internet nélkül',
      packSize: '{size} letöltés',
      installed: 'Telepítve',
      downloading: 'Letöltés…',
      cancel: 'Mégse',
      download: 'Letöltés',
      retry: 'Újra',
      cacheLabel: 'Mentett térképterületek',
      cacheDescription: 'A megnézett helyek offline is a térképen maradnak.',
      cacheEmpty: 'Még nincs mentve semmi.',
      clear: 'Törlés'
    }
  }
};

export default places;
