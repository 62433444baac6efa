const places = {
  map: {
    eyebrow: 'Карта',
    subheadWithLocation: '{count, plural, one {# фото} few {# фото} many {# фото} other {# фото}} с местом',
    canvasAriaLabel: 'Карта фотографий с геометками',
    loadingStatus: 'Загрузка…',
    emptyTitle: 'Пока нет фотографий с данными о месте.',
    emptyBody: 'В EXIF фотографий, снятых на телефон, обычно есть GPS. Как только вы их импортируете, они появятся здесь.',
    unavailableTitle: 'Карте нужен интернет.',
    unavailableBody: 'Подключитесь или скачайте офлайн-карту мира в настройках.',
    notInstalled: 'Карта мира не установлена, поэтому показаны только места ваших фото.',
    openSettings: 'Открыть настройки карты',
    popup: {
      openPhotoAriaLabel: 'Открыть фото',
      previousAriaLabel: 'Предыдущее фото',
      nextAriaLabel: 'Следующее фото',
      counter: '{position, number} из {count, number}',
      multiplePhotosAriaLabel: 'Фотографии в этом месте',
      singlePhotoAriaLabel: 'Просмотр фото'
    }
  },
  settings: {
    mapHeading: 'Карта',
    groupDescription: {
      map: 'Держите карту мира на этом компьютере на случай, если нет интернета.'
    },
    map: {
      packLabel: 'Офлайн-карта мира',
      packDescription: 'Страны, побережья и крупные города без интернета',
      packSize: 'Загрузка {size}',
      installed: 'Установлена',
      downloading: 'Загрузка…',
      cancel: 'Отмена',
      download: 'Скачать',
      retry: 'Повторить',
      cacheLabel: 'Сохранённые области карты',
      cacheDescription: 'Места, которые вы смотрели, остаются на карте без интернета.',
      cacheEmpty: 'Пока ничего не сохранено.',
      clear: 'Очистить'
    }
  }
};

export default places;
