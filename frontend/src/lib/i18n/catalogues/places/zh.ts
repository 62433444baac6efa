const places = {
  map: {
    eyebrow: '地图',
    subheadWithLocation: '{count, plural, other {# 张}}带位置的照片',
    canvasAriaLabel: '带地理标记的照片地图',
    loadingStatus: '正在加载…',
    emptyTitle: '还没有带位置信息的照片。',
    emptyBody: '手机拍摄的照片通常在 EXIF 中带有 GPS 信息。导入后，它们会显示在这里。',
    unavailableTitle: '地图需要连接互联网。',
    unavailableBody: '请联网，或在设置中下载离线世界地图。',
    notInstalled: '未安装世界地图，因此只显示照片的位置。',
    openSettings: '打开地图设置',
    popup: {
      openPhotoAriaLabel: '打开照片',
      previousAriaLabel: '上一张照片',
      nextAriaLabel: '下一张照片',
      counter: '第 {position, number} 张，共 {count, number} 张',
      multiplePhotosAriaLabel: '此位置的照片',
      singlePhotoAriaLabel: '照片预览'
    }
  },
  settings: {
    mapHeading: '地图',
    groupDescription: {
      map: '在这台电脑上保存一份世界地图，离线时也能使用。'
    },
    map: {
      packLabel: '离线世界地图',
      packDescription: '无需联网即可显示国家、海岸线和大城市',
      packSize: '下载 {size}',
      installed: '已安装',
      downloading: '正在下载…',
      cancel: '取消',
      download: '下载',
      retry: '重试',
      cacheLabel: '已保存的地图区域',
      cacheDescription: '看过的地方在离线时也会留在地图上。',
      cacheEmpty: '尚未保存任何内容。',
      clear: '清除'
    }
  }
};

export default places;
