// The people screens' messages, merged into the ja catalogue.
import type { PeopleCatalogue } from './types';

const people: PeopleCatalogue = {
  people: {
    eyebrow: 'ピープル',
    addName: '名前を追加',
    cancel: 'キャンセル',
    hidden: '非表示',
    hiddenWithCount: '非表示 · {count, number}',
    hideThisPersonAriaLabel: 'この人を非表示にする',
    unhideThisPersonAriaLabel: 'この人を表示する',
    personNameAriaLabel: '人物の名前',
    photoUnit: '{count, plural, other {枚}}',
    photographUnit: '{count, plural, other {枚の写真}}',
    scanning: 'スキャン中…',
    unnamed: '名前なし',
    unnamedPerson: '名前のない人物',
    view: { ariaLabel: '表示', grid: 'グリッド', graph: 'グラフ' },
    sort: { mostPhotos: '写真が多い順', fewestPhotos: '写真が少ない順', nameAsc: '名前 A–Z', nameDesc: '名前 Z–A' },
    empty: {
      title: '顔を見つけました。',
      body: 'Quillory はライブラリを静かにスキャンし、写っている人物をまとめられます。データがこのマシンの外に送られることはありません — 顔認識はマシンがアイドルのときにローカルで実行されます。',
      startScanning: 'スキャンを開始',
      fineprint: 'スキャンは設定からいつでも一時停止・停止できます。',
      rescanPrompt: 'スキャン済みなのに何も表示されませんか?',
      rescanEverything: 'すべて再スキャン',
      unavailable: '顔認識は利用できません。',
      reconsider: '考え直す'
    },
    error: { dismissAriaLabel: 'エラーを閉じる' },
    setup: {
      eyebrow: 'はじめに —',
      download: {
        title: 'ここからモデルをダウンロード',
        body: 'Quillory は 2 つのファイル（{size}）を {dir} に取得します：顔検出器と顔埋め込みモデルです。ファイルはこのコンピュータに残り、以後の顔認識を完全にオフラインで実行できるようにします。',
        done: 'モデルをインストールしました。スキャンを実行して顔を見つけましょう。',
        running: 'モデルをダウンロード中…',
        cancelling: 'キャンセル中…',
        cancel: 'キャンセル',
        button: 'モデルをダウンロード',
        retry: '再試行',
        skipped: 'インストール済み',
        runtime: '最初のダウンロードでは認識エンジン（{size}）もインストールされます。',
        manualHint: '手動で行いたい場合は、以下の手順も使えます。',
        error: {
          network: 'サーバーに接続できませんでした。接続を確認して、もう一度お試しください。',
          checksum: 'サーバー上の {file} は公開されたファイルではありません。別のバイトを含むため破棄しました。もう一度ダウンロードしても同じバイトが届きます。ミラーに公開版の {file} を置いてください。',
          answered: 'モデルサーバーは {file} を送る代わりに {status} を返しました。設定 › モデルのダウンロードでアドレスを確認し、すべてのモデルファイルがあるか確かめてください。',
          answeredEnvironment: 'QUILLORY_MODELS_URL のモデルサーバー（{address}）は {file} を送る代わりに {status} を返しました。この変数のアドレスと、サーバーにすべてのモデルファイルがあるかを確認してください。',
          noServer: 'モデルサーバーが設定されていません。組み込みのアドレスではサービスは動いていません。Quillory の README の「Models and the inference runtime」に従ってミラーを用意し、設定 › モデルのダウンロードでそのアドレスを入力してください。',
          disk: 'モデルをディスクに書き込めませんでした。空き容量とフォルダの権限を確認してください。'
        }
      },
      mirror: 'または、Quillory の README の「Models and the inference runtime」の説明に従ってモデルのミラーを用意し、そのアドレスを設定 › モデルのダウンロードに入力してください。',
      step1: { title: 'ONNX Runtime をインストールします。', bodyBefore: 'お使いのシステム用の libonnxruntime.so.1 を次のパッケージから取り出してください：', bodyAfter: '。' },
      step2: { title: '顔モデルをダウンロードします。', bodyBefore: '次のパックの 2 つのファイル：', bodyAfter: 'パック。' },
      step3: {
        titleBefore: '次の場所に置きます：',
        titleAfter: '。',
        line: '名前を変えずにそのまま置いてください：',
        missingLabel: 'まだ不足：'
      },
      optOut: '今はやめておく — 非表示にする。'
    },
    grid: {
      subheadFound: '{count, plural, other {# 人が見つかりました}}',
      subheadNamed: '{count, plural, other {# 人に名前あり}}',
      subheadHidden: '{count, plural, other {# 人が非表示}}',
      scanNew: '{count, plural, other {新しい # 枚をスキャン}}',
      lookAgain: 'もう一度探す',
      lookAgainTitle: 'すべての写真で顔を検出し直します。名前を付けた人物は残ります。',
      showHiddenAriaLabel: '非表示の人物を表示',
      startOver: '最初からやり直す',
      startOverTitle: '名前を付けた人物と移動した顔をすべて削除し、最初から検出し直します。',
      scanningPlaceholder: 'ライブラリをスキャン中です — 見つかった人物から順にここに表示されます。',
      closing: '見つかった全員です。',
      closingCount: '{count, plural, other {# 人}}'
    },
    scan: {
      groupingFaces: '顔をまとめています…',
      findingFaces:
        '顔を検出中 · {total, number} 枚中 {done, number} 枚 · {found, plural, =0 {新しい人物はまだいません} other {新しい人物 # 人}}'
    },
    reset: {
      title: '顔認識を最初からやり直しますか?',
      description:
        '名前を付けた人物、移動や分割をした顔、検出したすべての顔が削除され、全員を最初から検出し直します。写真には影響しませんが、この整理内容は元に戻せません。',
      confirm: '削除して再スキャン',
      confirming: 'リセット中…'
    },
    tile: { renameAriaLabel: '{name} の名前を変更' },
    menu: { rename: '名前を変更', hide: '非表示', unhide: '表示', merge: '統合…', delete: '削除' },
    detail: {
      backAriaLabel: 'ピープルに戻る',
      merge: '統合…',
      mergeAriaLabel: '別の人物に統合',
      hide: '非表示',
      unhide: '表示',
      delete: '削除',
      deleteAriaLabel: 'この人物を削除',
      editNameAriaLabel: '名前を編集',
      photographsEyebrow: '写真',
      pullingPhotographs: '写真を読み込み中…',
      emptyTitle: 'まだ写真がありません。',
      emptyBody: '— 写真を追加で読み込んだ後に再スキャンすると、この人物に写真が加わります。',
      bulkBarAriaLabel: '選択した顔',
      facesSelected: '{count, plural, other {# 個の顔を選択中}}',
      clear: '選択解除',
      moveTo: '移動先…',
      firstPhotographed: '最初の写真'
    },
    faceTile: {
      openAriaLabel: '写真を開く',
      missingThumb: 'サムネイルなし',
      selectAriaLabel: 'この顔を選択',
      moveAriaLabel: '別の人物に移動',
      lowQualityTitle: '品質の低い顔',
      setAsKeyPhotoToast: 'キー写真に設定しました'
    },
    faceMenu: {
      open: '写真を開く',
      setCover: 'キー写真に設定',
      reassign: '{count, plural, one {別の人物に移動…} other {# 個の顔を別の人物に移動…}}'
    },
    merge: {
      title: '{name} の写真の移動先…',
      description: 'これらの写真を統合する人物を選んでください。',
      searchPlaceholder: '人物を検索',
      targetsAriaLabel: '統合先',
      noMatches: '一致する人物がいません。',
      confirm: '{name} に統合',
      confirmDefault: '統合'
    },
    reassign: {
      titleSingle: 'この顔の移動先…',
      titleMultiple: '{count} 枚の写真の移動先…',
      description:
        '{count, plural, one {この写真に実際に写っている人物を選ぶか、新しく作成してください。} other {これらの写真に実際に写っている人物を選ぶか、新しく作成してください。}}',
      morePreview: '+{count}',
      photographsCount: '{count, plural, other {# 枚の写真}} ·',
      currentlyIn: '現在の人物:',
      searchPlaceholder: '検索、または新しい人物の名前',
      createNew: '新しい人物を作成',
      createNewNamed: '新しい人物「{name}」を作成',
      targetsAriaLabel: '移動先',
      noMatches: '一致する人物がいません — 上で新しく作成してください。',
      confirm: '{name} に移動',
      confirmDefault: '移動'
    },
    delete: {
      title: '{name} を削除しますか?',
      titleDefault: 'この人物',
      description:
        '写真はライブラリに残り、まとまりだけが解除されます。次の再スキャンで新しい人物にまとめ直されます。',
      confirm: '削除',
      confirming: '削除中…'
    },
    graph: {
      ariaLabel: '{count, plural, other {# 人}}のつながりのグラフ。キーボードで各人物に移動するにはグリッド表示を使ってください。',
      noTies: '同じ写真に写っている人物の組はまだありません。',
      keyTitle: '色は写真を共有する人たちの輪を表します',
      keyAroundPerson: '{name} の輪 · {count, number}',
      keyUnnamedCircle: '名前のない輪 · {count, number}',
      hoverStatus:
        '{name} · {photographCount, plural, other {# 枚の写真}} · {tieCount, plural, other {# 人}}と一緒',
      fit: '全体表示',
      fitTitle: '全員をウインドウに収める',
      zoomInTitle: '拡大',
      zoomOutTitle: '縮小'
    }
  },
  ml: {
    runningOn: '「{device}」で実行中です。',
    notPublished: '公開されたファイルではありません。もう一度ダウンロードしてください',
    notPublishedFiles: '{count, plural, other {{files} は公開されたファイルではありません。もう一度ダウンロードしてください。}}'
  }
};

export default people;
