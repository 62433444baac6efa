import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseRu from './browse/ru';
import viewing from './viewing/ru';
import editing from './editing/ru';
import places from './places/ru';
import people from './people/ru';
import settingsPart from './settings/ru';

const moveLeft = 'Сдвинуть выделение влево';
const moveRight = 'Сдвинуть выделение вправо';
const moveUp = 'Сдвинуть выделение вверх';
const moveDown = 'Сдвинуть выделение вниз';
const moveToTrash = 'Удалить выбранное (в «Недавно удалённые»)';
const selectAll = 'Выбрать все фото';
const clearSelection = 'Снять выделение';
const zoomIn = 'Увеличить';
const zoomOut = 'Уменьшить';
const zoomReset = 'Исходный масштаб';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'Открываем медиатеку…'
  },
  splash: {
    steps: {
      starting: 'Запуск Quillory',
      openLibrary: 'Открытие медиатеки',
      migrateDatabase: 'Обновление базы данных медиатеки',
      repairDetails: 'Восстановление сведений о фото',
      loadLibraryData: 'Загрузка альбомов и настроек'
    },
    failures: {
      mainWindowUnresponsive:
        'Окно Quillory не открылось. Повторите попытку или закройте Quillory и откройте его снова.',
      libraryInUse:
        'Эта медиатека уже открыта в другом окне Quillory. Перейдите в это окно или закройте его и повторите попытку.',
      libraryOpenFailed:
        'Не удалось открыть медиатеку. Убедитесь, что её папка доступна, и повторите попытку.',
      migrationFailed:
        'Не удалось обновить базу данных медиатеки. Убедитесь, что её папка доступна для записи, и повторите попытку.',
      loadFailed: 'Не удалось загрузить альбомы и настройки. Повторите попытку.'
    },
    versionLabel: 'Версия {version}',
    running: '{step}…',
    notNeeded: 'Не требуется',
    tryAgain: 'Повторить',
    quit: 'Выйти из Quillory',
    ended: 'Quillory завершил работу. Эту страницу можно закрыть.'
  },
  welcome: {
    heading: 'Добро пожаловать.',
    body: 'Ваши фото хранятся в обычной папке: её можно просматривать, копировать в резервную копию или переносить когда угодно.',
    startFresh: 'С чистого листа',
    changeLocation: 'Изменить место…',
    createLibrary: 'Создать медиатеку',
    creatingLibrary: 'Создаём медиатеку…',
    or: 'или',
    adoptFolder: 'Взять папку с фото…',
    adoptFolderHint: 'Файлы могут остаться на своих местах.',
    openExistingLibrary: 'Открыть существующую медиатеку…',
    openExistingHint: 'Укажите медиатеку Quillory, созданную раньше.',
    notALibrary: 'Эта папка не является медиатекой Quillory.'
  },
  locate: {
    heading: 'Медиатека не найдена',
    bodyBefore: 'В последний раз Quillory открывал медиатеку здесь:',
    bodyAfter:
      '. Возможно, папку переместили или переименовали либо она находится на отключённом диске.',
    locateLibrary: 'Найти медиатеку…',
    locating: 'Поиск…'
  },
  pathDialog: {
    fileTitle: 'Открыть файл',
    filesTitle: 'Открыть файлы',
    folderTitle: 'Выбрать папку',
    saveTitle: 'Сохранить как',
    hint: 'Введите полный путь на компьютере, где работает Quillory, начиная с /.',
    hintSeveral: 'Введите полные пути на компьютере, где работает Quillory, по одному в строке, каждый начиная с /.',
    pathLabel: 'Путь',
    pathsLabel: 'Пути, по одному в строке',
    open: 'Открыть',
    choose: 'Выбрать',
    save: 'Сохранить',
    cancel: 'Отмена'
  },
  adopt: {
    title: 'Добавьте свои фото',
    description: 'Эта папка станет вашей медиатекой. Выберите, что будет с файлами в ней.',
    keepInPlace: 'Оставить файлы на месте',
    keepInPlaceHint: 'Структура папок не изменится. Фото попадут в каталог, но не будут перемещены.',
    reorganize: 'Разложить по папкам с датами',
    reorganizeHint:
      'Файлы переместятся в папки «Год/Событие». Дубликаты останутся на месте и будут пропущены.',
    cancel: 'Отмена'
  },
  incompatible: {
    heading: 'Эта медиатека несовместима',
    bodyBefore: 'Эта медиатека указывает версию схемы',
    bodyAfter:
      ', которую эта сборка Quillory не поддерживает. Если медиатека новее, обновите Quillory до последней версии. Если старше, в том числе старая медиатека v1, то эта версия создаёт только новые медиатеки — старые открыть нельзя.',
    openDifferentLibrary: 'Открыть другую медиатеку…',
    opening: 'Открываем…',
    getLatestVersion: 'Скачать последнюю версию'
  },
  updates: {
    banner: {
      message: 'Можно скачать Quillory {version}.',
      download: 'Скачать',
      notNow: 'Не сейчас'
    }
  },
  crashReports: {
    banner: {
      message: 'Поможете исправлять сбои? Отчёты описывают ошибку, но никогда не содержат ваших фото.',
      enable: 'Отправлять отчёты о сбоях',
      notNow: 'Не сейчас'
    }
  },
  shortcuts: {
    dialogTitle: 'Сочетания клавиш',
    dialogDescription: 'Все сочетания клавиш Quillory, сгруппированные по месту действия.',
    close: 'Закрыть',
    surface: {
      global: 'Везде',
      library: 'Медиатека',
      recents: 'Недавние',
      recentlyDeleted: 'Недавно удалённые',
      viewer: 'Просмотр',
      editor: 'Редактор',
      search: 'Поиск'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Shift',
      delete: 'Delete',
      enter: 'Enter',
      escape: 'Esc',
      space: 'Пробел',
      home: 'Home',
      end: 'End',
      pageUp: 'Page Up',
      pageDown: 'Page Down',
      arrowLeft: 'Влево',
      arrowRight: 'Вправо',
      arrowUp: 'Вверх',
      arrowDown: 'Вниз'
    },
    global: {
      search: 'Искать в медиатеке',
      'toggle-sidebar': 'Показать или скрыть боковую панель',
      import: 'Импортировать фото и видео',
      'keyboard-map': 'Показать сочетания клавиш'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Перейти к первому фото',
      'jump-last': 'Перейти к последнему фото',
      'page-up': 'Прокрутить на страницу вверх',
      'page-down': 'Прокрутить на страницу вниз',
      'open-viewer-enter': 'Открыть просмотр',
      'open-viewer-space': 'Открыть просмотр',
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
      delete: 'Удалить выбранное (с подтверждением)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'Закрыть просмотр',
      previous: 'Предыдущее фото',
      next: 'Следующее фото',
      first: 'Первое фото',
      last: 'Последнее фото',
      'toggle-info': 'Показать или скрыть сведения о фото',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'Выделить весь текст на фото (Живой текст)'
    },
    editor: {
      close: 'Закрыть редактор',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'Открыть выбранный результат',
      close: 'Закрыть поиск'
    }
  },
  progress: {
    counts: '{done, number} из {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} МБ',
    gigabytes: '{value, number} ГБ',
    bytesOf: '{done} из {total}',
    durationMinutes: '{minutes, number} мин {seconds, number} с',
    durationSeconds: '{seconds, number} с'
  },
  library: {
    header: {
      libraryAt: 'Медиатека: {root}',
      assetCount: '{count, plural, one {# объект} few {# объекта} many {# объектов} other {# объекта}}'
    },
    offlineBanner: 'Папка медиатеки недоступна. Изменения остаются на этом компьютере.'
  }
};

const ru: Catalogue = mergeCatalogueParts(browseRu, own, settingsPart, places, viewing, editing, people);

export default ru;
