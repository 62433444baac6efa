// The photo editor's messages, merged into the ru catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Редактор фото',
    canvasAriaLabel: 'Живой просмотр правки',
    loadingPhoto: 'Загрузка фото…',
    adjust: {
      heading: 'Коррекция',
      snapToScale: 'Шаг по шкале',
      copyAdjustments: 'Скопировать коррекцию',
      exposure: 'Экспозиция',
      highlights: 'Светлые участки',
      shadows: 'Тени',
      contrast: 'Контраст',
      brightness: 'Яркость',
      saturation: 'Насыщенность',
      vibrance: 'Сочность',
      warmth: 'Теплота',
      tint: 'Оттенок',
      sharpness: 'Резкость'
    },
    slider: {
      reset: 'Сбросить: {label}',
      resetTooltip: 'Нажмите, чтобы сбросить',
      ariaLabel: 'Коррекция: {label}'
    },
    histogram: {
      reading: 'Чтение фото…',
      noData: 'Нет данных'
    },
    mode: {
      ariaLabel: 'Режим редактора',
      adjust: 'Коррекция',
      adjustTooltip: 'Коррекция',
      subject: 'Объект',
      crop: 'Кадрирование'
    },
    topbar: {
      saving: 'Сохранение…',
      saved: 'Сохранено',
      showOriginalAriaLabel: 'Показать оригинал',
      showOriginalTitle: 'Показать оригинал (\\)',
      pasteAdjustments: 'Вставить коррекцию',
      revert: 'Вернуть',
      revertTooltip: 'Вернуть оригинал',
      saveCopy: 'Сохранить копию',
      close: 'Закрыть редактор',
      closeTooltip: 'Закрыть (Esc)'
    },
    crop: {
      free: 'Свободно',
      original: 'Оригинал',
      reset: 'Сбросить',
      resizeHandleAriaLabel: 'Изменить кадр: {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Сохранение копии',
      cancel: 'Отмена',
      cancelling: 'Отмена…',
      addingToLibrary: 'Добавление в медиатеку…',
      rendering: 'Расчёт копии…',
      saving: 'Сохранение копии…'
    },
    toast: {
      savedCopy: 'Сохранено как копия — оригинал не изменён'
    },
    error: {
      webglUnavailable: 'Это устройство не может показать редактор (WebGL недоступен).'
    },
    subject: {
      heading: 'Объект',
      reselect: 'Выбрать объект заново',
      finding: 'Поиск объекта…',
      cancel: 'Отмена',
      cancelled: 'Выбор отменён.',
      select: 'Выбрать объект',
      failed: 'На этом фото не найден объект.',
      tryAgain: 'Повторить',
      target: 'Применять коррекцию к',
      targetSubject: 'Объект',
      targetBackground: 'Фон',
      removeBackground: 'Удалить фон',
      reset: 'Сбросить правки объекта'
    }
  },
  subject: {
    setup: {
      title: 'Выбор объекта',
      body: 'Находит объект на фото, чтобы его можно было править отдельно или отделить от фона. После однократной загрузки {size} работает целиком на этом компьютере.',
      running: 'Загрузка…',
      cancelling: 'Отмена…',
      cancel: 'Отмена',
      download: 'Загрузить модель'
    }
  }
};

export default editing;
