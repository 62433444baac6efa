import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const ru: Viewing = {
  viewer: {
    dialogAriaLabel: 'Просмотр фото',
    closeAriaLabel: 'Закрыть просмотр',
    photoAlt: 'Фото',
    loadingPhoto: 'Загрузка фото…',
    fileMissing: 'Исходный файл отсутствует в папке медиатеки.',
    liveText: {
      overlayAriaLabel: 'Распознанный текст',
      looking: 'Поиск текста…',
      none: 'Текст не найден',
      failed: 'Не удалось прочитать текст. Попробуйте ещё раз.',
      runningElsewhere: 'Live Text выполняется на «{device}». Попробуйте снова, когда он закончит.'
    },
    toolbar: {
      liveTextAriaLabel: 'Включить или выключить Live Text',
      liveTextPhotosOnly: 'Live Text работает с фотографиями',
      liveText: 'Live Text',
      liveTextUnavailable: 'Настройте Live Text в настройках',
      editPhoto: 'Редактировать фото',
      editVideoTooltip: 'Редактирования видео нет в версии 1.0',
      addToFavorites: 'Добавить в избранное',
      removeFromFavorites: 'Убрать из избранного',
      toggleInfo: 'Показать или скрыть панель сведений',
      toggleInfoTooltip: 'Сведения',
      deletePhoto: 'Удалить фото',
      deleteTooltip: 'Удалить',
      close: 'Закрыть просмотр',
      closeTooltip: 'Закрыть (Esc)'
    },
    edgeNav: {
      previous: 'Предыдущее фото',
      previousTooltip: 'Назад',
      next: 'Следующее фото',
      nextTooltip: 'Вперёд'
    },
    info: {
      heading: 'Сведения',
      ariaLabel: 'Сведения о фото',
      filename: 'Имя файла',
      captured: 'Снято',
      dimensions: 'Размеры',
      size: 'Объём',
      tags: 'Метки',
      tagsUnavailable: 'Недоступно в этой версии',
      searchTag: 'Искать «{name}»',
      location: 'Место',
      place: 'Местность',
      rawDataDamaged: 'Данные RAW-изображения повреждены; это превью камеры.'
    },
    exif: {
      make: 'Производитель камеры',
      model: 'Модель камеры',
      lens: 'Объектив',
      exposure: 'Выдержка',
      aperture: 'Диафрагма',
      iso: 'ISO',
      focalLength: 'Фокусное расстояние'
    },
    menu: {
      copyText: 'Скопировать текст',
      showLiveText: 'Показать Live Text',
      hideLiveText: 'Скрыть Live Text',
      recognizeTextAgain: 'Распознать текст заново',
      copySubject: 'Скопировать объект',
      exportSubject: 'Экспортировать объект…',
      addToFavorites: 'Добавить в избранное',
      removeFromFavorites: 'Убрать из избранного',
      addToAlbum: 'Добавить в альбом',
      noAlbums: 'Нет альбомов',
      revealWindows: 'Показать в проводнике',
      revealMac: 'Показать в Finder',
      revealOther: 'Показать в файловом менеджере',
      copyImage: 'Копировать изображение',
      export: 'Экспортировать…',
      deletePhoto: 'Удалить фото'
    },
    video: {
      play: 'Воспроизвести',
      pause: 'Пауза',
      playTooltip: 'Воспроизвести (Пробел)',
      pauseTooltip: 'Пауза (Пробел)',
      mute: 'Выключить звук',
      unmute: 'Включить звук',
      muteTooltip: 'Выключить звук (M)',
      unmuteTooltip: 'Включить звук (M)',
      enterPip: 'Картинка в картинке',
      exitPip: 'Выйти из режима «картинка в картинке»',
      pipTooltip: 'Картинка в картинке',
      enterFullscreen: 'Во весь экран',
      exitFullscreen: 'Выйти из полноэкранного режима',
      fullscreenTooltip: 'Во весь экран (F)',
      seek: 'Перемотка',
      preparing: 'Подготовка воспроизведения…',
      buffering: 'Буферизация…',
      loading: 'Загрузка видео…',
      playbackFailed: 'Не удалось воспроизвести видео.',
      formatUnsupported: 'Этот формат видео не поддерживается в этой системе.'
    }
  },
  toast: {
    copiedText: 'Текст скопирован',
    couldNotCopyText: 'Не удалось скопировать текст. Попробуйте ещё раз.',
    selectingSubject: 'Выбор объекта…',
    subjectCopied: 'Объект скопирован',
    subjectExported: 'Объект экспортирован',
    couldNotCopySubject: 'Не удалось скопировать объект. Повторите.',
    couldNotExportSubject: 'Не удалось экспортировать объект. Повторите.',
    addedToAlbum:
      '{count, plural, one {# фото добавлено в «{albumName}»} few {# фото добавлено в «{albumName}»} many {# фото добавлено в «{albumName}»} other {# фото добавлено в «{albumName}»}}',
    unknownAlbumName: 'альбом',
    couldNotAddToAlbum: 'Не удалось добавить в альбом',
    copiedImage: 'Изображение скопировано',
    couldNotCopyImage: 'Не удалось скопировать изображение',
    exportedPhotos:
      '{count, plural, one {Экспортировано # фото} few {Экспортировано # фото} many {Экспортировано # фото} other {Экспортировано # фото}}',
    exportedPhotosPartial:
      'Экспортировано {exported} из {total, plural, one {# фото} few {# фото} many {# фото} other {# фото}} — ошибок: {failed}',
    exportFailed: 'Экспорт не удался',
    couldNotUpdateFavorites: 'Не удалось изменить избранное',
    setAsKeyPhoto: 'Обложка назначена',
    couldNotSetKeyPhoto: 'Не удалось назначить обложку',
    removedFromAlbum:
      '{count, plural, one {# фото убрано из «{albumName}»} few {# фото убрано из «{albumName}»} many {# фото убрано из «{albumName}»} other {# фото убрано из «{albumName}»}}',
    couldNotRemoveFromAlbum: 'Не удалось убрать из альбома',
    deletedPhotos:
      '{count, plural, one {Удалено # фото} few {Удалено # фото} many {Удалено # фото} other {Удалено # фото}}',
    couldNotDelete: 'Не удалось удалить'
  },
  albums: {
    eyebrow: 'Альбомы',
    countSubhead: '{count, plural, one {# альбом} few {# альбома} many {# альбомов} other {# альбома}}',
    newAlbum: 'Новый альбом',
    emptyTitle: 'Альбомов пока нет.',
    emptyBody: 'Создайте альбом, чтобы упорядочить фото.',
    sort: {
      custom: 'Свой порядок',
      nameAsc: 'Имя А–Я',
      nameDesc: 'Имя Я–А',
      newest: 'Сначала новые'
    },
    smartAlbumCaption: 'Смарт-альбом',
    assetCount: '{count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
    renameAlbumAriaLabel: 'Название альбома',
    loadingStatus: 'Загрузка…',
    backAriaLabel: 'Назад к альбомам',
    fallbackName: 'Альбом',
    renameAlbum: 'Переименовать альбом',
    deleteAlbum: 'Удалить альбом',
    emptyState: 'Фото пока нет. Перетащите сюда фото из медиатеки, чтобы добавить их.',
    photoAriaLabel: 'Фото',
    videoAriaLabel: 'Видео',
    deleteConfirmTitle: 'Удалить альбом «{name}»?',
    deleteConfirmDescription: 'Фото останутся в медиатеке — удаляется только альбом.',
    cancel: 'Отмена',
    deleting: 'Удаление…',
    rename: 'Переименовать',
    delete: 'Удалить',
    setCover: 'Сделать обложкой',
    removeFromAlbum: 'Убрать из альбома',
    open: 'Открыть'
  },
  search: {
    title: 'Поиск по медиатеке',
    description: 'Поиск по людям, местам, альбомам и фото.',
    addTagPlaceholder: 'Добавьте метку или ищите…',
    inputPlaceholder: 'Искать фото, людей, места, альбомы…',
    dismissErrorAriaLabel: 'Закрыть',
    noMatches: 'Ничего не найдено.',
    groupPeople: 'Люди',
    groupPlaces: 'Места',
    groupAlbums: 'Альбомы',
    groupTags: 'Метки',
    groupPhotos: 'Фото',
    nothingLeft: 'Других меток, сужающих эти фото, нет.',
    kindVideo: 'видео',
    kindLive: 'live',
    hintAddTag: 'добавить метку',
    hintRemoveTag: 'убрать последнюю',
    hintTheme: 'тема',
    searching: 'Поиск…',
    themesLabel: 'Темы',
    removeTag: 'Убрать «{name}»',
    photosWithTags:
      '{count, plural, one {# фото с метками} few {# фото с метками} many {# фото с метками} other {# фото с метками}} {tags}'
  }
};

export default ru;
