import type { BrowseCatalogue } from './types';

const items = '{count, plural, one {# объект} few {# объекта} many {# объектов} other {# объекта}}';
const photos = '{count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}';

const browseRu: BrowseCatalogue = {
  nav: {
    library: 'Медиатека',
    favorites: 'Избранное',
    memories: 'Воспоминания',
    recents: 'Недавние',
    people: 'Люди',
    albums: 'Альбомы',
    map: 'Карта',
    recentlyDeleted: 'Недавно удалённые',
    search: 'Поиск',
    import: 'Импорт…',
    settings: 'Настройки',
    openSettings: 'Открыть настройки',
    settingsTooltip: 'Настройки',
    sidebarAriaLabel: 'Разделы медиатеки',
    mediaTypes: {
      label: 'Типы медиа',
      videos: 'Видео',
      selfies: 'Селфи',
      portrait: 'Портреты',
      panoramas: 'Панорамы',
      time_lapse: 'Таймлапс',
      slo_mo: 'Замедленные',
      screenshots: 'Снимки экрана',
      screen_recordings: 'Записи экрана'
    },
    reorder: { moved: '{label}: позиция {position} из {count}' }
  },
  chips: { browseModeAriaLabel: 'Режим просмотра', all: 'Все', days: 'Дни', months: 'Месяцы', years: 'Годы' },
  chrome: {
    expandSidebar: 'Показать боковую панель',
    collapseSidebar: 'Скрыть боковую панель',
    expandSidebarTooltip: 'Показать боковую панель ({keys})',
    collapseSidebarTooltip: 'Скрыть боковую панель ({keys})',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: 'Хронология фото',
    showMonthsAriaLabel: 'Показать месяцы: {period}',
    showDaysAriaLabel: 'Показать дни: {period}',
    showInAllAriaLabel: 'Показать {period} во «Все»',
    openPhotoAriaLabel: 'Открыть фото за {period}',
    openPeriodAriaLabel: 'Открыть все фото за {period}',
    moreCount: '+{count, number}',
    photoCount: photos,
    libraryBegins: 'Здесь начинается ваша медиатека.'
  },
  grid: {
    empty: {
      heading: 'Пока нет фото.',
      body: 'Перетащите папку с фото в это окно или импортируйте первые снимки кнопкой ниже.'
    },
    loadingPhotos: 'Загрузка фото…',
    nothingToShow: 'Нечего показать.',
    photoGridAriaLabel: 'Сетка фото, {count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
    unknownDate: 'Без даты',
    dateScrubberAriaLabel: 'Шкала дат',
    tile: { photoAriaLabel: 'Фото', videoAriaLabel: 'Видео', missingBadge: 'Нет файла', editedTitle: 'Изменено' },
    selectionBar: { selectedCount: 'Выбрано: {count, number}', clear: 'Сбросить', clearAriaLabel: 'Сбросить выбор' }
  },
  recents: {
    eyebrow: 'Недавние',
    subhead: 'Недавно добавленные — сначала новые.',
    today: 'Сегодня',
    yesterday: 'Вчера',
    gridAriaLabel: 'Недавно добавленные фото, {count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
    emptyState: 'Пока пусто. Добавленные фото появятся здесь, сначала новые.'
  },
  recentlyDeleted: {
    eyebrow: 'Недавно удалённые',
    subhead: 'Объекты хранятся 30 дней, затем удаляются навсегда.',
    restore: 'Восстановить',
    deleteForever: 'Удалить навсегда',
    selectHint: 'Выберите фото, чтобы восстановить или удалить их.',
    restoreFailed: 'Не удалось восстановить — возможно, объект уже удалён навсегда.',
    confirmTitle: 'Удалить навсегда?',
    confirmDescription:
      '{count, plural, one {# фото будет навсегда удалено с диска.} few {# фото будут навсегда удалены с диска.} many {# фото будут навсегда удалены с диска.} other {# фото будут навсегда удалены с диска.}}',
    cancel: 'Отмена',
    confirmAction: 'Да, удалить навсегда',
    confirmDeleting: 'Удаление…',
    deletedFallback: 'Удалено',
    today: 'Сегодня',
    daysAgo: '{days, plural, one {# день назад} few {# дня назад} many {# дней назад} other {# дня назад}}',
    tileAriaLabel: 'Удалённое фото',
    gridAriaLabel: 'Удалённые фото, {count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
    emptyTitle: 'Удалённых объектов нет.',
    emptyBody: 'Фото, удалённые из медиатеки, хранятся здесь 30 дней.'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'В избранном пока пусто.',
    emptyBody: 'Нажмите на сердечко у фото, чтобы сохранить его здесь.'
  },
  memories: {
    eyebrow: 'В этот день',
    loadingStatus: 'Загрузка…',
    yearsAgo: '{years, plural, one {# год назад} few {# года назад} many {# лет назад} other {# года назад}}',
    tilePhotoAriaLabel: 'Фото',
    emptyTitle: 'Сегодня воспоминаний нет.',
    emptyBody: 'Фото, снятые в этот день в прошлые годы, появятся здесь.'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'Пока нет видео.', body: 'Импортированные видео появятся здесь. Перетащите файлы в любое место окна.' },
      selfies: { title: 'Пока нет селфи.', body: 'Снимки фронтальной камеры распознаются автоматически при импорте.' },
      portrait: { title: 'Пока нет портретов.', body: 'Снимки в режиме «Портрет» появятся здесь после импорта.' },
      panoramas: { title: 'Пока нет панорам.', body: 'Широкие панорамные снимки собираются здесь автоматически.' },
      time_lapse: { title: 'Пока нет таймлапсов.', body: 'Таймлапсы появятся здесь после импорта.' },
      slo_mo: { title: 'Пока нет замедленных видео.', body: 'Съёмка с высокой частотой кадров появится здесь после импорта.' },
      screenshots: { title: 'Пока нет снимков экрана.', body: 'Снимки экрана распознаются и собираются здесь при импорте.' },
      screen_recordings: { title: 'Пока нет записей экрана.', body: 'Записи экрана появятся здесь после импорта.' }
    }
  },
  import: {
    splitButton: {
      import: 'Импорт',
      importTitle: 'Импортировать файлы ({keys})',
      optionsAriaLabel: 'Параметры импорта',
      importFiles: 'Импортировать файлы…',
      importFolder: 'Импортировать папку…'
    },
    picker: { filterName: 'Фото и видео' },
    dropZone: { dropToImport: 'Отпустите для импорта' },
    dialog: {
      titleCancelling: 'Отмена…',
      titleScanning: 'Поиск файлов…',
      titleImporting: 'Импорт…',
      titleFinished: 'Импорт завершён',
      elapsedAriaLabel: 'Прошло времени',
      progressAriaLabel: 'Ход импорта',
      scanningStatus: 'Просмотр папок…',
      statTotal: 'Всего',
      statImported: 'Импортировано',
      statRestored: 'Восстановлено',
      statSkipped: 'Пропущено',
      statOtherFiles: 'Другие файлы',
      statFailed: 'С ошибкой',
      headingCancelled: 'Импорт отменён',
      headingFailure: 'Импорт завершён с ошибками',
      headingMixed: 'Импорт завершён',
      listLabelImportedAndRestored: 'Импортировано и восстановлено',
      listLabelRestored: 'Восстановлено',
      listLabelImported: 'Импортировано',
      noFilesImported: 'Файлы не импортированы.',
      errorsHeading: 'Ошибки',
      copyErrorsAriaLabel: 'Скопировать ошибки в буфер обмена',
      copy: 'Копировать',
      copied: 'Скопировано',
      otherFilesHeading: 'Другие файлы',
      cancel: 'Отменить',
      hide: 'Скрыть',
      close: 'Закрыть'
    },
    summary: {
      headingPhotosAndVideos:
        'Импортировано: {photos, plural, one {# фото} few {# фото} many {# фото} other {# фото}} и {videos, plural, one {# видео} few {# видео} many {# видео} other {# видео}}',
      headingPhotos: 'Импортировано: {count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
      headingVideos: 'Импортировано: {count, plural, one {# видео} few {# видео} many {# видео} other {# видео}}',
      headingRestored: 'Восстановлено: {count, plural, one {# фото} few {# фото} many {# фото} other {# фото}}',
      headingNothingImported: 'Ничего не импортировано',
      subtextImported: 'импортировано: {count, number}',
      subtextRestored: 'восстановлено: {count, number}',
      subtextFailed: 'с ошибкой: {count, number}',
      subtextSkipped: 'пропущено: {count, number}',
      subtextAlreadyInLibrary: 'уже в медиатеке: {count, number}',
      subtextOtherFiles: '{count, plural, one {# другой файл} few {# других файла} many {# других файлов} other {# другого файла}}',
      subtextNotImported: 'не импортировано: {count, number}',
      subtextElapsed: 'Готово за {elapsed}'
    },
    importedList: {
      ariaLabel: 'Импортированные файлы',
      defaultEmptyLabel: 'Ожидание первого файла…',
      restoredBadge: 'Восстановлено',
      moreCount: '…и ещё {count}'
    },
    toast: { showDetails: 'Подробности' }
  },
  menu: {
    open: 'Открыть',
    edit: 'Изменить',
    addToFavorites: 'Добавить в избранное',
    removeFromFavorites: 'Убрать из избранного',
    addToAlbum: 'Добавить в альбом',
    noAlbums: 'Нет альбомов',
    revealInFinder: 'Показать в Finder',
    revealInExplorer: 'Показать в Проводнике',
    revealInFileManager: 'Показать в файловом менеджере',
    copyImage: 'Скопировать изображение',
    export: 'Экспорт…',
    deletePhotos: '{count, plural, one {Удалить # фото} few {Удалить # фото} many {Удалить # фото} other {Удалить # фото}}',
    restorePhotos: '{count, plural, one {Восстановить # фото} few {Восстановить # фото} many {Восстановить # фото} other {Восстановить # фото}}',
    deletePhotosPermanently:
      '{count, plural, one {Удалить # фото навсегда} few {Удалить # фото навсегда} many {Удалить # фото навсегда} other {Удалить # фото навсегда}}'
  },
  toast: {
    couldNotReveal: 'Не удалось показать файл в Finder',
    couldNotRevealExplorer: 'Не удалось показать файл в Проводнике',
    couldNotRevealFileManager: 'Не удалось показать файл в файловом менеджере',
    restoredPhotos: '{count, plural, one {Восстановлено # фото} few {Восстановлено # фото} many {Восстановлено # фото} other {Восстановлено # фото}}'
  },
  activity: {
    title: {
      cancelling: 'Отмена…',
      import: { running: 'Импорт фотографий', done: 'Импорт завершён', failed: 'Импорт завершён с ошибками' },
      faceScan: { running: 'Поиск лиц', done: 'Поиск завершён', failed: 'Поиск остановлен' },
      ocrScan: { running: 'Чтение текста на фото', done: 'Индекс текста готов', failed: 'Индексация текста остановлена' },
      tagScan: { running: 'Разметка сцен и объектов', done: 'Разметка завершена', failed: 'Разметка остановлена' },
      faceCrops: { running: 'Уточнение превью лиц', done: 'Превью лиц готовы', failed: 'Превью лиц остановлены' },
      modelDownload: { running: 'Загрузка моделей', done: 'Модели установлены', failed: 'Ошибка загрузки' },
      thumbnails: { running: 'Создание миниатюр', done: 'Миниатюры готовы', failed: 'Миниатюры готовы с ошибками' },
      sync: { running: 'Синхронизация медиатеки', done: 'Медиатека актуальна', failed: 'Синхронизация остановлена' }
    },
    ring: { idle: 'Фоновых задач нет', done: 'Все задачи завершены', label: 'Активность' },
    detail: { preparing: 'Подготовка…', paused: 'Пауза на время редактирования', waitingForShare: 'Ожидание общей папки' },
    popover: { heading: 'Активность', nothingRunning: 'Ничего не выполняется', cancelAll: 'Отменить всё', show: 'Показать', cancelJob: 'Отменить: {job}' }
  }
};

export default browseRu;
