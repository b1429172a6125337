// The host page of one Flash control: one Ruffle player at a time, filling
// the page. The control loads movies through tavrinLoad(); the player's
// FSCommands go back over the web channel, tagged with the load they belong
// to so the control can drop those of a movie it has replaced. Every failure
// goes back too: of Ruffle itself (load -1) or of one movie. The control is
// told when the current movie's picture is on its way to the view, so that
// its screen can show it.
(function () {
    "use strict";
    // An empty one-frame movie, loaded at once so that Ruffle's wasm is
    // fetched and compiled before the first real movie comes.
    const blank = new Uint8Array([70, 87, 83, 10, 31, 0, 0, 0, 48, 10, 0, 160, 0, 24, 1, 0,
                                  68, 17, 0, 0, 0, 0, 67, 2, 255, 255, 255, 64, 0, 0, 0]);
    const message = document.getElementById("message");
    let bridge = null;
    let early = [];
    let warm = false;
    let chain = Promise.resolve();
    let latest = -1;
    let current = null;

    // The load whose commands the one handler passes on.
    let active = -1;
    let failed = false;
    let reported = null;
    // What the control shows should a load fail, by load.
    const labels = new Map();

    function fail(generation, text) {
        // A load fails once, however many ways Ruffle says so.
        if (reported === generation)
            return;
        reported = generation;
        if (bridge)
            bridge.failed(generation, String(text));
        else
            early.push([generation, String(text)]);
    }

    let ruffle = null;
    try {
        ruffle = window.RufflePlayer ? window.RufflePlayer.newest() : null;
    } catch (e) {
        window.tavrinScriptErrors.push(String(e));
    }

    function showMessage(text) {
        if (current) {
            current.remove();
            current = null;
        }
        message.textContent = text;
        message.style.display = "flex";
    }

    // Drawing on a canvas of the page, 2D or WebGL, since the last load:
    // Ruffle's first picture of the new movie. (Its offscreen canvases
    // don't count.) The stage colour alone, filled in, is a picture only in
    // a second frame: Ruffle's first one is often just that, with the
    // movie's first frame drawn over it one frame later, and before it has
    // read the movie it fills in a white stage.
    let drawn = false;
    let stage = false;  // filled in since the last animation frame
    let stageFrames = 0;
    let describedLoad = -1;  // Ruffle has read the movie's header
    let drawnLoad = -1;
    let builtLoad = -1;
    function noteDrawing(proto, names) {
        for (const name of names) {
            const draw = proto && proto[name];
            if (typeof draw === "function")
                proto[name] = function () {
                    if (this.canvas && this.canvas.isConnected) {
                        if (name === "fillRect")
                            stage = stage || describedLoad === active;
                        else
                            drawn = true;
                    }
                    return draw.apply(this, arguments);
                };
        }
    }
    function undrawn() {
        drawn = false;
        stage = false;
        stageFrames = 0;
    }
    // Clearing alone is no picture: a new canvas is cleared before the
    // movie's first frame is drawn on it.
    noteDrawing(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype,
                ["fillRect", "drawImage", "fill", "putImageData"]);
    for (const gl of [window.WebGLRenderingContext, window.WebGL2RenderingContext])
        noteDrawing(gl && gl.prototype, ["drawArrays", "drawElements"]);

    // A frame asked for before a load belongs to the movie the load drops:
    // called later (a hidden page's frames wait until it is shown), it would
    // run into the dropped instance. Each load cancels those still waiting.
    const nativeFrame = window.requestAnimationFrame.bind(window);
    const nativeCancel = window.cancelAnimationFrame.bind(window);
    const waitingFrames = new Set();
    window.requestAnimationFrame = function (callback) {
        const id = nativeFrame((time) => {
            waitingFrames.delete(id);
            callback(time);
        });
        waitingFrames.add(id);
        return id;
    };
    window.cancelAnimationFrame = function (id) {
        waitingFrames.delete(id);
        nativeCancel(id);
    };
    function dropWaitingFrames() {
        for (const id of waitingFrames)
            nativeCancel(id);
        waitingFrames.clear();
        looking = false;
    }

    // A few points of the picture as drawn, where the page's own pixels are
    // known (Ruffle's 2D canvas, opaque there): [x, y, r, g, b] in the
    // page's pixels. The control looks for them in its view's picture. None
    // where Ruffle draws with WebGL.
    function pictureSamples() {
        const canvas = current && current.shadowRoot && current.shadowRoot.querySelector("canvas");
        let context = null;
        try {
            context = canvas && canvas.width && canvas.height ? canvas.getContext("2d") : null;
        } catch (e) {
            context = null;
        }
        if (!context)
            return [];
        const box = canvas.getBoundingClientRect();
        const samples = [];
        for (let row = 0; row < 4; ++row) {
            for (let column = 0; column < 4; ++column) {
                const x = Math.floor((column + 0.5) * canvas.width / 4);
                const y = Math.floor((row + 0.5) * canvas.height / 4);
                const d = context.getImageData(x, y, 1, 1).data;
                if (d[3] === 255)
                    samples.push([Math.floor(box.left + (x + 0.5) * box.width / canvas.width),
                                  Math.floor(box.top + (y + 0.5) * box.height / canvas.height), d[0], d[1], d[2]]);
            }
        }
        return samples;
    }

    // A hidden page gets no animation frames; the look starts again when the
    // page is shown. The load's picture is drawn in one frame and reaches
    // the view with the next one, so the control is told a frame later.
    let looking = false;
    function lookForPicture() {
        if (looking || document.visibilityState !== "visible")
            return;
        looking = true;
        let frames = 0;
        const step = () => {
            if (document.visibilityState !== "visible") {
                looking = false;
                return;
            }
            // Ruffle keeps a new instance hidden for a while when sound
            // can't start; what it draws meanwhile doesn't show.
            const box = current && current.shadowRoot && current.shadowRoot.getElementById("container");
            if (box && box.style.visibility === "hidden")
                undrawn();
            if (stage) {
                stage = false;
                if (++stageFrames >= 2)
                    drawn = true;
            }
            if (drawnLoad !== active && drawn && builtLoad === active) {
                drawnLoad = active;
                frames = 0;
            }
            if (drawnLoad === active && active >= 0 && ++frames >= 2) {
                looking = false;
                if (bridge)
                    bridge.moviePresented(active, pictureSamples());
                return;
            }
            requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
    }
    document.addEventListener("visibilitychange", lookForPicture);

    // Without WebGL in the engine (no GPU, or one it won't use) Ruffle tries
    // both of its WebGL renderers on every load before it settles on canvas.
    const webgl = (() => {
        try {
            const canvas = document.createElement("canvas");
            const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
            const lose = gl && gl.getExtension("WEBGL_lose_context");
            if (lose)
                lose.loseContext();
            return !!gl;
        } catch (e) {
            return false;
        }
    })();

    function newPlayer() {
        const player = ruffle.createPlayer();
        player.ruffle().addFSCommandHandler((command, args) => {
            if (bridge)
                bridge.fsCommand(active, String(command), args === undefined ? "" : String(args));
            return true;
        });
        // Ruffle offers this modal on a software renderer at the first
        // mouse-over; it would cover the movie.
        const style = document.createElement("style");
        style.textContent = "#hardware-acceleration-modal { display: none !important; }";
        player.shadowRoot.appendChild(style);
        // Until the movie's picture comes, the page shows its stage colour.
        player.addEventListener("loadedmetadata", () => {
            describedLoad = active;
            const colour = player.ruffle().metadata && player.ruffle().metadata.backgroundColor;
            if (colour)
                document.body.style.background = colour;
        });
        // Ruffle's own error page speaks of things that don't apply here and
        // offers buttons that do nothing: the control says it plainly instead.
        // After the load's own rejection, which says more, when there is one.
        new MutationObserver(() => setTimeout(() => {
            if (player === current && player.shadowRoot.getElementById("panic")) {
                failed = true;
                movieFailed(active, "Ruffle stopped it");
            }
        }, 0)).observe(player.shadowRoot, { childList: true, subtree: true });
        if (current)
            current.remove();
        document.body.appendChild(player);
        current = player;
        failed = false;
    }

    function movieFailed(generation, why) {
        if (generation <= 0) {
            fail(-1, "Ruffle did not start: " + why);
            return;
        }
        showMessage(labels.get(generation) || "");
        fail(generation, why);
    }

    function show(generation, options) {
        // One player for every movie: Ruffle keeps removed players alive.
        // Only one whose load failed is replaced, as it keeps its error.
        if (!current || failed)
            newPlayer();
        message.style.display = "none";
        if (!options.url)
            options = Object.assign({}, options, { data: blank, swfFileName: "blank.swf" });
        if (!webgl)
            options = Object.assign({}, options, { preferredRenderer: "canvas" });
        active = generation;
        // Loading drops the old movie at once; later commands are the new one's.
        dropWaitingFrames();
        // The load is under way once Ruffle has built the new instance (and
        // shown it, after its wait for sound); what it draws after that is
        // the new movie.
        const built = () => {
            if (active !== generation)
                return;
            builtLoad = generation;
            undrawn();
            if (generation > 0)
                lookForPicture();
        };
        return current.ruffle().load(options).then(built, (e) => {
            failed = true;
            movieFailed(generation, String(e));
            // The message is the picture.
            built();
            drawn = true;
        });
    }

    function queue(generation, step) {
        latest = generation;
        // A step that throws is reported and the chain goes on with the next.
        chain = chain.then(() => (generation === latest ? step() : undefined))
                     .catch((e) => movieFailed(generation, String(e)));
    }

    // label: what the control shows should the movie fail.
    window.tavrinLoad = function (generation, options, label) {
        labels.clear();
        labels.set(generation, label);
        queue(generation, () => show(generation, options));
    };

    // The control knows before any load that this movie can't play.
    window.tavrinMessage = function (generation, text) {
        queue(generation, () => {
            active = generation;
            showMessage(text);
        });
    };

    if (ruffle) {
        window.tavrinLoad(0, { autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", logLevel: "error" }, "");
        chain.then(() => {
            if (reported === -1)
                return;
            warm = true;
            if (bridge)
                bridge.playerWarm();
        });
    } else {
        window.tavrinLoad = function () { };
        fail(-1, "ruffle.js did not run" + (window.tavrinScriptErrors.length
                                            ? ": " + window.tavrinScriptErrors.join("; ") : ""));
    }

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.bridge;
        for (const [generation, text] of early)
            bridge.failed(generation, text);
        early = [];
        if (reported === -1)
            return;
        bridge.hostReady();
        if (warm)
            bridge.playerWarm();
    });
})();
