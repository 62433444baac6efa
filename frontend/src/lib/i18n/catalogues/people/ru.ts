// The people screens' messages, merged into the ru catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'Люди',
    addName: 'Добавить имя',
    cancel: 'Отмена',
    hidden: 'Скрытые',
    hiddenWithCount: 'Скрытые · {count, number}',
    hideThisPersonAriaLabel: 'Скрыть этого человека',
    unhideThisPersonAriaLabel: 'Показать этого человека',
    personNameAriaLabel: 'Имя человека',
    photoUnit: '{count, plural, one {фото} few {фото} many {фото} other {фото}}',
    photographUnit: '{count, plural, one {фотография} few {фотографии} many {фотографий} other {фотографии}}',
    scanning: 'Поиск…',
    unnamed: 'Без имени',
    unnamedPerson: 'Человек без имени',
    view: { ariaLabel: 'Вид', grid: 'Сетка', graph: 'Граф' },
    sort: { mostPhotos: 'Больше фото', fewestPhotos: 'Меньше фото', nameAsc: 'Имя А–Я', nameDesc: 'Имя Я–А' },
    empty: {
      title: 'Лица найдены.',
      body: 'Quillory может спокойно просмотреть вашу медиатеку и сгруппировать людей на снимках. Ничего не покидает компьютер — распознавание лиц работает локально, когда компьютер простаивает.',
      startScanning: 'Начать поиск',
      fineprint: 'Поиск можно приостановить или остановить в любой момент в Настройках.',
      rescanPrompt: 'Уже искали, но здесь пусто?',
      rescanEverything: 'Искать заново',
      unavailable: 'Распознавание лиц недоступно.',
      reconsider: 'Передумать'
    },
    error: { dismissAriaLabel: 'Закрыть ошибку' },
    setup: {
      eyebrow: 'Для начала —',
      download: {
        title: 'Загрузите модели отсюда',
        body: 'Quillory загрузит два файла ({size}) в {dir}: детектор лиц и кодировщик лиц. Они останутся на вашем компьютере, и благодаря им распознавание лиц потом работает полностью офлайн.',
        done: 'Модели установлены. Запустите поиск, чтобы найти лица.',
        running: 'Загрузка моделей…',
        cancelling: 'Отмена…',
        cancel: 'Отмена',
        button: 'Загрузить модели',
        retry: 'Повторить',
        skipped: 'уже установлено',
        runtime: 'Первая загрузка также установит движок распознавания ({size}).',
        manualHint: 'Хотите сделать это вручную? Шаги ниже по-прежнему работают.',
        error: {
          network: 'Не удалось связаться с сервером. Проверьте подключение и попробуйте снова.',
          checksum: 'Копия {file} на сервере — не опубликованный файл: в ней другие байты, поэтому она удалена, а повторная загрузка даст те же байты. Положите на зеркало опубликованный {file}.',
          answered: 'Сервер моделей ответил {status} на запрос {file} вместо того, чтобы отправить файл. Проверьте его адрес в разделе Настройки › Загрузка моделей и есть ли на нём все файлы моделей.',
          answeredEnvironment: 'Сервер моделей из QUILLORY_MODELS_URL ({address}) ответил {status} на запрос {file} вместо того, чтобы отправить файл. Проверьте адрес в этой переменной и есть ли на сервере все файлы моделей.',
          noServer: 'Сервер моделей не настроен: по встроенному адресу никакая служба не работает. Настройте зеркало, как описано в разделе «Models and the inference runtime» README Quillory, и введите его адрес в разделе Настройки › Загрузка моделей.',
          disk: 'Не удалось записать модели на диск. Проверьте свободное место и права доступа к папке.'
        }
      },
      mirror: 'Или настройте зеркало моделей, как описано в разделе «Models and the inference runtime» в README Quillory, и введите его адрес в разделе Настройки › Загрузка моделей.',
      step1: { title: 'Установите ONNX Runtime.', bodyBefore: 'Возьмите libonnxruntime.so.1 для вашей системы из пакета', bodyAfter: '.' },
      step2: { title: 'Загрузите модели лиц.', bodyBefore: 'Два файла из пакета', bodyAfter: '.' },
      step3: {
        titleBefore: 'Поместите их в',
        titleAfter: '.',
        line: 'Просто положите их как есть — переименовывать не нужно:',
        missingLabel: 'Ещё не хватает:'
      },
      optOut: 'Нет, спасибо — скрыть.'
    },
    grid: {
      subheadFound: '{count, plural, one {найден # человек} few {найдено # человека} many {найдено # человек} other {найдено # человека}}',
      subheadNamed: '{count, plural, one {# с именем} few {# с именем} many {# с именем} other {# с именем}}',
      subheadHidden: '{count, plural, one {# скрыт} few {# скрыто} many {# скрыто} other {# скрыто}}',
      scanNew: '{count, plural, one {Искать в # новом} few {Искать в # новых} many {Искать в # новых} other {Искать в # новых}}',
      lookAgain: 'Поискать снова',
      lookAgainTitle: 'Заново распознать лица на всех фотографиях. Люди с именами сохранятся.',
      showHiddenAriaLabel: 'Показать скрытых людей',
      startOver: 'Начать сначала',
      startOverTitle: 'Удалить всех людей с именами и все перемещённые лица, затем распознать всё заново.',
      scanningPlaceholder: 'Идёт поиск по медиатеке — люди появятся здесь по мере нахождения.',
      closing: 'Все, кого вы нашли.',
      closingCount: '{count, plural, one {# человек} few {# человека} many {# человек} other {# человека}}'
    },
    scan: {
      groupingFaces: 'Группировка лиц…',
      findingFaces:
        'Поиск лиц · {done, number} из {total, number} фотографий · {found, plural, =0 {новых людей пока нет} one {# новый человек} few {# новых человека} many {# новых человек} other {# новых человека}}'
    },
    reset: {
      title: 'Начать распознавание лиц сначала?',
      description:
        'Будут удалены все люди с именами, все перемещённые или разделённые лица и все найденные лица — затем все будут распознаны заново. Ваши фото не пострадают, но эту работу нельзя будет вернуть.',
      confirm: 'Удалить и искать заново',
      confirming: 'Сброс…'
    },
    tile: { renameAriaLabel: 'Переименовать {name}' },
    menu: { rename: 'Переименовать', hide: 'Скрыть', unhide: 'Показать', merge: 'Объединить…', delete: 'Удалить' },
    detail: {
      backAriaLabel: 'Назад к людям',
      merge: 'Объединить…',
      mergeAriaLabel: 'Объединить с другим человеком',
      hide: 'Скрыть',
      unhide: 'Показать',
      delete: 'Удалить',
      deleteAriaLabel: 'Удалить этого человека',
      editNameAriaLabel: 'Изменить имя',
      photographsEyebrow: 'Фотографии',
      pullingPhotographs: 'Загрузка фотографий…',
      emptyTitle: 'Фотографий пока нет.',
      emptyBody: '— Повторите поиск после нового импорта, чтобы дополнить этого человека.',
      bulkBarAriaLabel: 'Выбранные лица',
      facesSelected: '{count, plural, one {выбрано # лицо} few {выбрано # лица} many {выбрано # лиц} other {выбрано # лица}}',
      clear: 'Снять выбор',
      moveTo: 'Переместить к…',
      firstPhotographed: 'Первая фотография'
    },
    faceTile: {
      openAriaLabel: 'Открыть фото',
      missingThumb: 'нет миниатюры',
      selectAriaLabel: 'Выбрать это лицо',
      moveAriaLabel: 'Переместить к другому человеку',
      lowQualityTitle: 'Лицо низкого качества',
      setAsKeyPhotoToast: 'Назначено главным фото'
    },
    faceMenu: {
      open: 'Открыть фото',
      setCover: 'Сделать главным фото',
      reassign: '{count, plural, one {Переместить к другому человеку…} few {Переместить лица (#) к другому человеку…} many {Переместить лица (#) к другому человеку…} other {Переместить лица (#) к другому человеку…}}'
    },
    merge: {
      title: 'Переместить фото {name} к…',
      description: 'Выберите человека, с которым объединить эти фотографии.',
      searchPlaceholder: 'Поиск людей',
      targetsAriaLabel: 'С кем объединить',
      noMatches: 'Подходящих людей нет.',
      confirm: 'Объединить с {name}',
      confirmDefault: 'Объединить'
    },
    reassign: {
      titleSingle: 'Переместить это лицо к…',
      titleMultiple: 'Переместить фото ({count}) к…',
      description:
        '{count, plural, one {Выберите человека, который на самом деле на этой фотографии, или создайте нового.} few {Выберите человека, который на самом деле на этих фотографиях, или создайте нового.} many {Выберите человека, который на самом деле на этих фотографиях, или создайте нового.} other {Выберите человека, который на самом деле на этих фотографиях, или создайте нового.}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, one {# фотография} few {# фотографии} many {# фотографий} other {# фотографии}} ·',
      currentlyIn: 'Сейчас у',
      searchPlaceholder: 'Найти или назвать нового человека',
      createNew: 'Создать нового человека',
      createNewNamed: 'Создать нового человека «{name}»',
      targetsAriaLabel: 'К кому переместить',
      noMatches: 'Подходящих людей нет — создайте нового выше.',
      confirm: 'Переместить к {name}',
      confirmDefault: 'Переместить'
    },
    delete: {
      title: 'Удалить {name}?',
      titleDefault: 'этого человека',
      description:
        'Фотографии останутся в медиатеке — удаляется только группировка. Следующий поиск попробует собрать их в нового человека.',
      confirm: 'Удалить',
      confirming: 'Удаление…'
    },
    graph: {
      ariaLabel:
        'Граф связей: {count, plural, one {# человек} few {# человека} many {# человек} other {# человека}}. Чтобы перейти к каждому с клавиатуры, используйте сетку.',
      noTies: 'Пока никакие двое не встречаются на одной фотографии.',
      keyTitle: 'Цвет — это круг людей с общими фотографиями',
      keyAroundPerson: 'Вокруг {name} · {count, number}',
      keyUnnamedCircle: 'Круг без имени · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, one {# фотография} few {# фотографии} many {# фотографий} other {# фотографии}} · вместе с {tieCount, plural, one {# человеком} few {# людьми} many {# людьми} other {# людьми}}',
      fit: 'Вместить',
      fitTitle: 'Уместить всех в окне',
      zoomInTitle: 'Увеличить',
      zoomOutTitle: 'Уменьшить'
    }
  },
  ml: {
    runningOn: 'Выполняется на «{device}».',
    notPublished: 'не опубликованный файл: загрузите его заново',
    notPublishedFiles: '{count, plural, one {{files} — не опубликованный файл: загрузите его заново.} few {{files} — не опубликованные файлы: загрузите их заново.} many {{files} — не опубликованные файлы: загрузите их заново.} other {{files} — не опубликованные файлы: загрузите их заново.}}'
  }
};

export default people;
