// The people screens' messages, merged into the zh catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: '人物',
    addName: '添加名字',
    cancel: '取消',
    hidden: '已隐藏',
    hiddenWithCount: '已隐藏 · {count, number}',
    hideThisPersonAriaLabel: '隐藏此人物',
    unhideThisPersonAriaLabel: '显示此人物',
    personNameAriaLabel: '人物名字',
    photoUnit: '{count, plural, other {张照片}}',
    photographUnit: '{count, plural, other {张照片}}',
    scanning: '正在扫描…',
    unnamed: '未命名',
    unnamedPerson: '未命名人物',
    view: { ariaLabel: '视图', grid: '网格', graph: '关系图' },
    sort: { mostPhotos: '照片最多', fewestPhotos: '照片最少', nameAsc: '名字 A–Z', nameDesc: '名字 Z–A' },
    empty: {
      title: '面孔，已找到。',
      body: 'Quillory 可以安静地扫描你的图库，并把其中的人物归组。任何数据都不会离开你的电脑 — 人脸识别在本地运行，并且只在电脑空闲时进行。',
      startScanning: '开始扫描',
      fineprint: '你可以随时在设置中暂停或停止扫描。',
      rescanPrompt: '已经扫描过却什么都没有？',
      rescanEverything: '全部重新扫描',
      unavailable: '人脸识别不可用。',
      reconsider: '重新考虑'
    },
    error: { dismissAriaLabel: '关闭错误' },
    setup: {
      eyebrow: '开始之前 —',
      download: {
        title: '从这里下载模型',
        body: 'Quillory 会将两个文件（{size}）下载到 {dir}：人脸检测器和人脸特征模型。它们保留在你的电脑上，之后人脸识别即可完全离线运行。',
        done: '模型已安装。运行一次扫描来查找人脸。',
        running: '正在下载模型…',
        cancelling: '正在取消…',
        cancel: '取消',
        button: '下载模型',
        retry: '重试',
        skipped: '已安装',
        runtime: '首次下载还会安装 {size} 的识别引擎。',
        manualHint: '想手动操作？下面的步骤依然可用。',
        error: {
          network: '下载无法连接到服务器。请检查网络连接后重试。',
          checksum: '服务器上的 {file} 不是发布的文件：它包含不同的字节，因此已被丢弃，再次下载仍会得到相同的字节。请把发布的 {file} 放到镜像上。',
          answered: '模型服务器对 {file} 返回了 {status}，而没有发送该文件。请在“设置 › 模型下载”中检查它的地址，并确认它包含所有模型文件。',
          answeredEnvironment: 'QUILLORY_MODELS_URL 中的模型服务器（{address}）对 {file} 返回了 {status}，而没有发送该文件。请检查该变量的地址，并确认服务器包含所有模型文件。',
          noServer: '尚未设置模型服务器：内置地址上没有运行任何服务。请按照 Quillory README 中“Models and the inference runtime”的说明搭建镜像，并在“设置 › 模型下载”中输入它的地址。',
          disk: '无法将模型写入磁盘。请检查可用空间和文件夹权限。'
        }
      },
      mirror: '也可以按照 Quillory README 中“Models and the inference runtime”的说明搭建模型镜像，并在“设置 › 模型下载”中填入它的地址。',
      step1: { title: '安装 ONNX Runtime。', bodyBefore: '从以下软件包中取出适合你系统的 libonnxruntime.so.1：', bodyAfter: '。' },
      step2: { title: '下载人脸模型。', bodyBefore: '来自', bodyAfter: '包的两个文件。' },
      step3: {
        titleBefore: '将它们放入',
        titleAfter: '。',
        line: '原样放入即可，无需重命名：',
        missingLabel: '仍缺少：'
      },
      optOut: '暂不需要 — 隐藏此项。'
    },
    grid: {
      subheadFound: '{count, plural, other {找到 # 位人物}}',
      subheadNamed: '{count, plural, other {# 位已命名}}',
      subheadHidden: '{count, plural, other {# 位已隐藏}}',
      scanNew: '{count, plural, other {扫描 # 张新照片}}',
      lookAgain: '重新查找',
      lookAgainTitle: '在所有照片中重新检测面孔。已命名的人物会保留。',
      showHiddenAriaLabel: '显示已隐藏的人物',
      startOver: '从头开始',
      startOverTitle: '删除所有已命名的人物和你移动过的面孔，然后从头重新检测。',
      scanningPlaceholder: '正在扫描你的图库 — 找到的人物会陆续出现在这里。',
      closing: '你找到的所有人。',
      closingCount: '{count, plural, other {# 位人物}}'
    },
    scan: {
      groupingFaces: '正在归组面孔…',
      findingFaces:
        '正在查找面孔 · 第 {done, number} 张，共 {total, number} 张照片 · {found, plural, =0 {暂无新人物} other {# 位新人物}}'
    },
    reset: {
      title: '从头开始人脸识别？',
      description:
        '这会删除你命名的所有人物、你移动或拆分的所有面孔以及检测到的全部面孔，然后从头重新检测所有人。你的照片不受影响，但这些整理无法撤销。',
      confirm: '删除并重新扫描',
      confirming: '正在重置…'
    },
    tile: { renameAriaLabel: '重命名 {name}' },
    menu: { rename: '重命名', hide: '隐藏', unhide: '显示', merge: '合并…', delete: '删除' },
    detail: {
      backAriaLabel: '返回人物',
      merge: '合并…',
      mergeAriaLabel: '合并到另一位人物',
      hide: '隐藏',
      unhide: '显示',
      delete: '删除',
      deleteAriaLabel: '删除此人物',
      editNameAriaLabel: '编辑名字',
      photographsEyebrow: '照片',
      pullingPhotographs: '正在载入照片…',
      emptyTitle: '还没有照片。',
      emptyBody: '— 导入更多照片后重新扫描，即可充实此人物。',
      bulkBarAriaLabel: '已选面孔',
      facesSelected: '{count, plural, other {已选择 # 张面孔}}',
      clear: '清除',
      moveTo: '移到…',
      firstPhotographed: '首次拍摄'
    },
    faceTile: {
      openAriaLabel: '打开照片',
      missingThumb: '无缩略图',
      selectAriaLabel: '选择此面孔',
      moveAriaLabel: '移到另一位人物',
      lowQualityTitle: '低质量面孔',
      setAsKeyPhotoToast: '已设为主照片'
    },
    faceMenu: {
      open: '打开照片',
      setCover: '设为主照片',
      reassign: '{count, plural, one {移到另一位人物…} other {将 # 张面孔移到另一位人物…}}'
    },
    merge: {
      title: '将 {name} 的照片移到…',
      description: '选择要将这些照片合并到的人物。',
      searchPlaceholder: '搜索人物',
      targetsAriaLabel: '合并目标',
      noMatches: '没有匹配的人物。',
      confirm: '合并到 {name}',
      confirmDefault: '合并'
    },
    reassign: {
      titleSingle: '将此面孔移到…',
      titleMultiple: '将 {count} 张照片移到…',
      description:
        '{count, plural, one {选择这张照片实际拍到的人物，或新建一位。} other {选择这些照片实际拍到的人物，或新建一位。}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, other {# 张照片}} ·',
      currentlyIn: '当前属于',
      searchPlaceholder: '搜索或为新人物命名',
      createNew: '新建人物',
      createNewNamed: '新建人物“{name}”',
      targetsAriaLabel: '移动目标',
      noMatches: '没有匹配的人物 — 在上方新建一位。',
      confirm: '移到 {name}',
      confirmDefault: '移动'
    },
    delete: {
      title: '删除 {name}？',
      titleDefault: '此人物',
      description: '照片仍保留在你的图库中 — 只会移除归组。下次重新扫描时会尝试把它们归为一位新人物。',
      confirm: '删除',
      confirming: '正在删除…'
    },
    graph: {
      ariaLabel: '{count, plural, other {# 位人物}}的关系图。使用网格视图可用键盘访问每位人物。',
      noTies: '还没有两个人出现在同一张照片中。',
      keyTitle: '一种颜色代表一圈共享照片的人',
      keyAroundPerson: '{name} 的圈子 · {count, number}',
      keyUnnamedCircle: '未命名的圈子 · {count, number}',
      hoverStatus: '{name} · {photographCount, plural, other {# 张照片}} · 与 {tieCount, plural, other {# 人}}同框',
      fit: '适合',
      fitTitle: '让所有人都显示在窗口中',
      zoomInTitle: '放大',
      zoomOutTitle: '缩小'
    }
  },
  ml: {
    runningOn: '正在“{device}”上运行。',
    notPublished: '不是发布的文件：请重新下载',
    notPublishedFiles: '{count, plural, other {{files} 不是发布的文件：请重新下载。}}'
  }
};

export default people;
