// The Placing Card and Reasons Card at phone sizes in both engines, Chromium
// and WebKit, against the real card server of ringtally-host. One set of
// cases; the engine adapter of phone_engines.mjs runs it in each browser.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CardHost, fields, hostExecutable, rowsOf, slowHostExecutable } from './card_host.mjs';
import { NARROW, PHONE_SIZES, engineNames, startEngine } from './phone_engines.mjs';
import { assertBox } from './card_phone.mjs';

// Card servers: one per engine and kind of host; WebKitWebDriver on 57360.
const PORTS = {
  chromium: { contest: 57320, none: 57321, slow: 57322, guess: 57326, gone: 57328 },
  webkit: { contest: 57323, none: 57324, slow: 57325, guess: 57327, gone: 57329 },
};
const DRIVER_PORT = 57360;

// Team 1010 of division 1000 gets contestants 1011, 1012, ...; classes get ids 1, 2, ...
const CONTESTANTS = ['Ann Lee', 'Ben Ortiz', '<b>Bo</b> & <i>Co</i>', 'Dee Park', 'Eve Stone', 'Fay Hill',
  'Gus Ray', 'Hal Dunn', 'Ivy Moss'];
const CLASSES = ['Market Steers', 'Breeding Heifers', '<img src="x" onerror="window.injected = true">Gilts'];

const CARDS = [
  {
    name: 'Placing Card', path: '/placing', section: '#placing-section',
    valueInput: '#placing-inp', valueButton: '#submit-placing-btn', saveRoute: '/api/save_card_placing',
    namesRoute: '/api/fetch_card_names', good: '2143', again: '3412',
    bad: ['1123', '12345', '', '5123', '12a4'], badText: 'Not a valid placing.',
    // What the look-up shows after the two names, before anything is stored.
    extraLine: [],
    // A refused placing names the stored one to the phone that stored it.
    refusal: 'A placing is already stored for this class: 2143. See the contest office if this is not yours.',
  },
  {
    name: 'Reasons Card', path: '/reasons', section: '#reasons-section',
    valueInput: '#reasons-inp', valueButton: '#submit-reasons-btn', saveRoute: '/api/save_card_reasons',
    namesRoute: '/api/fetch_card_names_and_placing', good: '45', again: '30',
    bad: ['51', '05', '', '4.5', '+7'], badText: 'Not a valid reasons score.',
    extraLine: ['No placing'],
    refusal: 'A reasons score is already stored for this contestant and class.',
  },
];

const CODE_SENTENCE = "Enter the judges' code from the contest office.";
const OTHER_PHONES_PLACING = 'A placing is already stored for this contestant and class. See the contest office if this is not yours.';
// A code for a page whose host has no contest (or is gone): any six digits.
const ANY_CODE = '000000';

async function createContest(host) {
  assert.equal(await host.call('create_contest', 'Day'), '');
  await host.change('save_division', 'none', 'Junior');
  await host.change('save_team', 'none', '1000', 'Riders', 'Indiv');
  for (const name of CONTESTANTS) await host.change('call_save_contestant', 'none', '1010', name);
  await host.change('save_class_type', 'none', 'Cattle');
  for (const name of CLASSES) await host.change('save_class', 'none', '1', name, '1234', '253');
}

async function stored(host, contestant, classId) {
  const row = rowsOf(await host.call('fetch_placings'), 5).find((r) => r[1] === classId && r[2] === contestant);
  return row ? { placing: row[3], reasons: row[4] } : null;
}

// Opens a phone on `url`; on the Reasons Card the judges' code `code` is
// entered first, as a judge does once.
async function openPhone(engine, url, viewport, code = ANY_CODE) {
  const phone = await engine.open(url, viewport);
  if (url.endsWith('/reasons')) await phone.enterCode(code);
  return phone;
}

async function withPhone(engine, url, viewport, body, code = ANY_CODE) {
  const phone = await openPhone(engine, url, viewport, code);
  try {
    await body(phone);
    assert.deepEqual(await phone.errors(), []);
  } finally {
    await phone.close();
  }
}

const sizeName = ({ width, height }) => `${width}x${height}`;

for (const engineName of engineNames()) {
  describe(`card pages in ${engineName}`, () => {
    let engine;
    before(async () => { engine = await startEngine(engineName, DRIVER_PORT); });
    after(async () => { await engine?.close(); });

    describe('against a contest', () => {
      let host;
      let code;
      before(async () => {
        host = await CardHost.start(hostExecutable(), PORTS[engineName].contest);
        await createContest(host);
        code = await host.judgesCode();
      });
      after(async () => { await host?.stop(); });

      // Each phone size takes its own contestants, so that every size stores afresh.
      PHONE_SIZES.forEach((size, sizeIndex) => {
        for (const card of CARDS) {
          const url = () => `${host.base}${card.path}`;
          const contestant = String(1011 + sizeIndex);
          const shot = `${card.path.slice(1)}-${sizeName(size)}`;
          // The placing card stores into class 1, the reasons card scores class 2.
          const classId = card.path === '/placing' ? '1' : '2';

          test(`${card.name} at ${sizeName(size)}: names, one stored value, then the refusal`, async () => {
            // The reasons card needs a placing to store a score against.
            if (card.path === '/reasons') {
              assert.equal((await host.post('save_card_placing', contestant, classId, '2143')).body, 'true');
            }
            await withPhone(engine, url(), size, async (phone) => {
              assert.equal(await phone.isShown(card.section), false);
              assert.equal(await phone.run(() => document.documentElement.scrollWidth), size.width);
              await phone.enterNumbers(` ${contestant}`, `${classId} `);
              const names = [CONTESTANTS[sizeIndex], CLASSES[Number(classId) - 1], ...(card.path === '/reasons' ? ['2143'] : [])];
              assertBox(await phone.submitNumbers(), 'neutral', names);
              assert.equal(await phone.isShown(card.section), true);
              await phone.screenshot(`${shot}-names`);

              await phone.enter(card.valueInput, ` ${card.good} `);
              assertBox(await phone.submit(card.valueButton, '#success-box'), 'success', ['Submitted.']);
              await phone.screenshot(`${shot}-submitted`);

              await phone.enter(card.valueInput, card.again);
              assertBox(await phone.submit(card.valueButton, '#success-box'), 'error', [card.refusal]);
              assertBox(await phone.box('#info-box'), 'neutral', names);
              assert.equal(await phone.run(() => document.documentElement.scrollWidth), size.width);

              // The Reasons Card sends the code with each request; the Placing Card never does.
              const sent = await phone.apiRequests();
              const sentCode = card.path === '/reasons' ? code : null;
              assert.deepEqual(sent.map((r) => [r.method, r.path, r.body, r.contentType, r.judgesCode]), [
                ['POST', card.namesRoute, fields(contestant, classId), 'text/plain', sentCode],
                ['POST', card.saveRoute, fields(contestant, classId, card.good), 'text/plain', sentCode],
                ['POST', card.saveRoute, fields(contestant, classId, card.again), 'text/plain', sentCode],
              ]);
            }, code);
            const expected = card.path === '/reasons'
              ? { placing: '2143', reasons: card.good } : { placing: card.good, reasons: '' };
            assert.deepEqual(await stored(host, contestant, classId), expected);
          });
        }
      });

      for (const card of CARDS) {
        const url = () => `${host.base}${card.path}`;

        test(`${card.name}: bad numbers and values are refused on the phone`, async () => {
          await withPhone(engine, url(), PHONE_SIZES[0], async (phone) => {
            const both = 'Please enter both numbers.';
            const valid = 'Please enter a valid number.';
            for (const [contestant, classNumber, message] of [
              ['', '2', both], ['1014', '  ', both], ['01014', '2', valid], ['1014', '0', valid],
              ['-1014', '2', valid], ['10 14', '2', valid], ['1e3', '2', valid], ['\u0661\u0660', '2', valid],
            ]) {
              await phone.enterNumbers(contestant, classNumber);
              assertBox(await phone.submitNumbers(), 'error', [message]);
              assert.equal(await phone.isShown(card.section), false);
            }
            await phone.screenshot(`${card.path.slice(1)}-invalid-number`);
            await phone.enterNumbers('1014', '2');
            assertBox(await phone.submitNumbers(), 'neutral', ['Dee Park', CLASSES[1], ...card.extraLine]);
            for (const value of card.bad) {
              await phone.enter(card.valueInput, value);
              assertBox(await phone.submit(card.valueButton, '#success-box'), 'error', [card.badText]);
            }
            await phone.screenshot(`${card.path.slice(1)}-invalid-value`);
            assert.deepEqual((await phone.apiRequests()).map((r) => r.path), [card.namesRoute]);
          }, code);
          assert.equal(await stored(host, '1014', '2'), null);
        });

        test(`${card.name}: unknown numbers are refused, saying which, and names with markup stay text`, async () => {
          await withPhone(engine, url(), PHONE_SIZES[1], async (phone) => {
            const noContestant = 'There is no contestant with this number.';
            const noClass = 'There is no class with this number.';
            for (const [contestant, classNumber, lines] of [['9998', '1', [noContestant]], ['1011', '99', [noClass]],
              ['9998', '99', [noContestant, noClass]]]) {
              await phone.enterNumbers(contestant, classNumber);
              assertBox(await phone.submitNumbers(), 'error', lines);
              assert.equal(await phone.isShown(card.section), false);
            }
            await phone.enterNumbers('1013', '3');
            assertBox(await phone.submitNumbers(), 'neutral', [CONTESTANTS[2], CLASSES[2], ...card.extraLine]);
            assert.equal(await phone.run(() => window.injected === true), false);
          }, code);
        });

        test(`${card.name}: fits a 320-pixel phone without sideways scrolling`, async () => {
          await withPhone(engine, url(), NARROW, async (phone) => {
            await phone.enterNumbers('1015', '2');
            await phone.submitNumbers();
            await phone.enter(card.valueInput, card.bad[0]);
            await phone.submit(card.valueButton, '#success-box');
            assert.equal(await phone.isShown(card.section), true);
            const layout = await phone.run(() => ({
              scrollWidth: document.documentElement.scrollWidth,
              bodyScrollWidth: document.body.scrollWidth,
              widest: Math.max(...[...document.querySelectorAll('main *')].map((e) => e.getBoundingClientRect().right)),
            }));
            assert.equal(layout.scrollWidth, 320);
            assert.equal(layout.bodyScrollWidth, 320);
            assert.ok(layout.widest <= 320, `an element reaches ${layout.widest} px`);
            await phone.screenshot(`${card.path.slice(1)}-320`);
          }, code);
        });

        test(`${card.name}: a contestant submits with the keyboard alone`, async () => {
          const contestant = card.path === '/placing' ? '1016' : '1017';
          if (card.path === '/reasons') {
            assert.equal((await host.post('save_card_placing', contestant, '2', '1324')).body, 'true');
          }
          await withPhone(engine, url(), PHONE_SIZES[1], async (phone) => {
            await phone.tabTo('contestant-number-inp');
            await phone.type(contestant);
            await phone.press('Tab');
            assert.equal(await phone.focusedId(), 'class-number-inp');
            await phone.type('2');
            await phone.press('Tab');
            assert.equal(await phone.focusedId(), 'submit-numbers-btn');
            await phone.armBox('#info-box');
            await phone.press('Enter');
            const names = [CONTESTANTS[Number(contestant) - 1011], CLASSES[1], ...(card.path === '/reasons' ? ['1324'] : [])];
            assertBox(await phone.boxWritten('#info-box'), 'neutral', names);

            await phone.press('Tab');
            assert.equal(await phone.focusedId(), card.valueInput.slice(1));
            await phone.type(card.good);
            await phone.press('Tab');
            assert.equal(await phone.focusedId(), card.valueButton.slice(1));
            await phone.armBox('#success-box');
            await phone.press('Space');
            assertBox(await phone.boxWritten('#success-box'), 'success', ['Submitted.']);
            // Shift+Tab walks back to the value without emptying the numbers.
            await phone.press('Shift+Tab');
            assert.equal(await phone.focusedId(), card.valueInput.slice(1));
            assert.equal(await phone.value('#contestant-number-inp'), contestant);
            await phone.screenshot(`${card.path.slice(1)}-keyboard`);
          }, code);
          const expected = card.path === '/reasons'
            ? { placing: '1324', reasons: card.good } : { placing: card.good, reasons: '' };
          assert.deepEqual(await stored(host, contestant, '2'), expected);
        });
      }

      // Each refusal a write can meet, on the card that meets it: the phone
      // says why, and never shows a placing another phone stored.
      test('both cards say why a write is refused', async () => {
        const placingCard = CARDS[0];
        const reasonsCard = CARDS[1];
        await host.change('save_class', 'none', '1', 'Spare A', '1234', '253');  // class 4
        await host.change('save_class', 'none', '1', 'Spare B', '1234', '253');  // class 5
        assert.equal((await host.postFrom('127.0.0.5', 'save_card_placing', '1018', '3', '1234')).body, 'true');
        const cases = [
          { card: placingCard, numbers: ['1018', '3'], value: '2143', line: OTHER_PHONES_PLACING },
          { card: reasonsCard, numbers: ['1018', '1'], value: '40', line: 'There is no placing yet for this contestant and class.' },
          { card: placingCard, numbers: ['1019', '3'], value: '2143', line: 'There is no contestant with this number.',
            meanwhile: () => host.change('delete_contestant', '1019') },
          { card: reasonsCard, numbers: ['1015', '1'], value: '40', line: 'There is no contestant with this number.',
            meanwhile: () => host.change('delete_contestant', '1015') },
          { card: placingCard, numbers: ['1014', '4'], value: '2143', line: 'There is no class with this number.',
            meanwhile: () => host.change('delete_class', '4') },
          { card: reasonsCard, numbers: ['1014', '5'], value: '40', line: 'There is no class with this number.',
            meanwhile: () => host.change('delete_class', '5') },
        ];
        for (const c of cases) {
          await withPhone(engine, `${host.base}${c.card.path}`, PHONE_SIZES[0], async (phone) => {
            await phone.enterNumbers(...c.numbers);
            assert.equal((await phone.submitNumbers()).look, 'neutral');
            if (c.meanwhile) await c.meanwhile();
            await phone.enter(c.card.valueInput, c.value);
            assertBox(await phone.submit(c.card.valueButton, '#success-box'), 'error', [c.line]);
            assert.equal(await phone.run(() => document.body.innerText.includes('1234')), false);
          }, code);
        }
        assert.deepEqual(await stored(host, '1018', '3'), { placing: '1234', reasons: '' });
        assert.equal(await stored(host, '1018', '1'), null);
        // The organiser's log gives each refusal the reason the phone showed.
        const log = rowsOf(await host.call('fetch_card_log'), 8).slice(0, cases.length).reverse();
        assert.deepEqual(log.map((row) => [row[2], row[6], row[7]]),
          cases.map((c) => [c.card.path.slice(1), 'refused', c.line]));
      });

      test('Reasons Card: asks for the judges\' code once, refuses a wrong one, keeps the right one for the session', async () => {
        const wrong = code === '999999' ? '999998' : '999999';
        const phone = await engine.open(`${host.base}/reasons`, PHONE_SIZES[1]);
        try {
          assert.equal(await phone.isShown('#code-section'), true);
          assert.equal(await phone.isShown('#numbers-section'), false);
          await phone.screenshot('reasons-code');
          for (const bad of ['12345', '1234567', 'abcdef', '']) {
            await phone.enter('#judges-code-inp', bad);
            assertBox(await phone.submit('#submit-code-btn', '#code-box'), 'error', ["The judges' code is 6 digits."]);
          }
          assert.deepEqual(await phone.apiRequests(), []);

          // A wrong code: the look-up is refused and the code asked for again.
          await phone.enterCode(wrong);
          assert.equal(await phone.isShown('#numbers-section'), true);
          await phone.enterNumbers('1012', '2');
          await phone.armBox('#code-box');
          await phone.tap('#submit-numbers-btn');
          assertBox(await phone.boxWritten('#code-box'), 'error', [CODE_SENTENCE]);
          assert.equal(await phone.isShown('#numbers-section'), false);
          assert.equal(await phone.run(() => document.body.innerText.includes('2143')), false);
          assert.equal(await phone.run(() => sessionStorage.length), 0);

          // The right code: the names and the placing, and the code is kept.
          await phone.enterCode(code);
          assertBox(await phone.submitNumbers(), 'neutral', [CONTESTANTS[1], CLASSES[1], '2143']);
          assert.deepEqual(await phone.run(() => Object.values(sessionStorage)), [code]);
          assert.deepEqual((await phone.apiRequests()).map((r) => [r.path, r.judgesCode]),
            [[CARDS[1].namesRoute, wrong], [CARDS[1].namesRoute, code]]);

          // A code renewed at the office: the next score is refused, nothing is
          // stored, and the new code lets the judge go on.
          assert.equal((await host.postFrom('127.0.0.5', 'save_card_placing', '1016', '3', '4321')).body, 'true');
          await phone.enterNumbers('1016', '3');
          assertBox(await phone.submitNumbers(), 'neutral', [CONTESTANTS[5], CLASSES[2], '4321']);
          const renewed = await host.call('renew_judges_code');
          await phone.enter('#reasons-inp', '40');
          await phone.armBox('#code-box');
          await phone.tap('#submit-reasons-btn');
          assertBox(await phone.boxWritten('#code-box'), 'error', [CODE_SENTENCE]);
          assert.deepEqual(await stored(host, '1016', '3'), { placing: '4321', reasons: '' });
          code = renewed;
          await phone.enterCode(code);
          assertBox(await phone.submitNumbers(), 'neutral', [CONTESTANTS[5], CLASSES[2], '4321']);
          await phone.enter('#reasons-inp', '40');
          assertBox(await phone.submit('#submit-reasons-btn', '#success-box'), 'success', ['Submitted.']);
          assert.deepEqual(await stored(host, '1016', '3'), { placing: '4321', reasons: '40' });
          assert.deepEqual(await phone.errors(), []);
        } finally {
          await phone.close();
        }
        // Both refusals are in the log, from this phone, with the sentence.
        const refusals = rowsOf(await host.call('fetch_card_log'), 8).filter((row) => row[7] === CODE_SENTENCE);
        assert.deepEqual(refusals.map((row) => [row[1], row[2], row[3], row[4], row[5]]),
          [['127.0.0.1', 'reasons', '1016', '3', '40'], ['127.0.0.1', 'reasons', '1012', '2', '']]);
      });
    });

    // Guessing the code costs the address its look-ups: after 30 wrong codes
    // the phone at that address is told to wait, other phones are not.
    describe('when the judges\' code is guessed', () => {
      let host;
      before(async () => {
        host = await CardHost.start(hostExecutable(), PORTS[engineName].guess);
        await createContest(host);
        assert.equal((await host.post('save_card_placing', '1011', '1', '2143')).body, 'true');
      });
      after(async () => { await host?.stop(); });

      test('wrong codes count against the address\'s look-ups', async () => {
        const code = await host.judgesCode();
        const answers = [];
        for (let guess = 0; guess < 31; guess += 1) {
          const tried = String(100000 + guess) === code ? '099998' : String(100000 + guess);
          const response = await host.postWithCode('127.0.0.1', tried, 'save_card_reasons', '1011', '1', '40');
          answers.push(`${response.status} ${response.body}`);
        }
        const refused = `403 {"error":"${CODE_SENTENCE}"}`;
        assert.deepEqual(answers, [...Array(30).fill(refused), '429 {"error":"Too Many Requests"}']);
        // The judge's phone shares the guesser's address. The allowance grows
        // back by one every 2 s, and a slow engine may take that long to
        // submit, so the guesser keeps spending each one until the phone has
        // its answer.
        const wrong = code === '099999' ? '099998' : '099999';
        const guess = () => host.postWithCode('127.0.0.1', wrong, 'save_card_reasons', '1011', '1', '40');
        await withPhone(engine, `${host.base}/reasons`, PHONE_SIZES[0], async (phone) => {
          await phone.enterNumbers('1011', '1');
          let guessing = true;
          let heldBack;
          const allowanceSpent = new Promise((resolve) => { heldBack = resolve; });
          const guesser = (async () => {
            const end = Date.now() + 20000;
            while (guessing && Date.now() < end) {
              if ((await guess()).status === 429) heldBack(true);
            }
            heldBack(false);
          })();
          try {
            assert.equal(await allowanceSpent, true, 'the guesser was never held back');
            assertBox(await phone.submitNumbers(), 'error', ['Error: Too many requests. Wait a minute and try again.']);
          } finally {
            guessing = false;
            await guesser;
          }
        }, code);
        assert.deepEqual(await host.postWithCode('127.0.0.9', code, 'fetch_card_names_and_placing', '1011', '1'),
          { status: 200, body: fields(CONTESTANTS[0], CLASSES[0], '2143') });
        assert.equal((await host.postFrom('127.0.0.1', 'save_card_placing', '1012', '1', '1234')).body, 'true');
        assert.deepEqual(await stored(host, '1011', '1'), { placing: '2143', reasons: '' });
        const log = rowsOf(await host.call('fetch_card_log'), 8);
        assert.ok(log.filter((row) => row[7] === CODE_SENTENCE).length >= 30);
      });
    });

    describe('without a contest', () => {
      let host;
      before(async () => { host = await CardHost.start(hostExecutable(), PORTS[engineName].none); });
      after(async () => { await host?.stop(); });

      for (const card of CARDS) {
        test(`${card.name}: the host's error text is shown`, async () => {
          await withPhone(engine, `${host.base}${card.path}`, PHONE_SIZES[0], async (phone) => {
            await phone.enterNumbers('1011', '1');
            assertBox(await phone.submitNumbers(), 'error', ['Error: A contest is not open.']);
            assert.equal(await phone.isShown(card.section), false);
          });
        });
      }
    });

    // The page shows the browser's own text for a failed connection, and the
    // two engines word it differently.
    describe('when the server goes away', () => {
      const FAILED = { chromium: 'Error: Failed to fetch', webkit: 'Error: Load failed' };
      for (const card of CARDS) {
        test(`${card.name}: the browser's message is shown`, async () => {
          const host = await CardHost.start(hostExecutable(), PORTS[engineName].gone);
          try {
            await withPhone(engine, `${host.base}${card.path}`, PHONE_SIZES[0], async (phone) => {
              await host.stop();
              await phone.enterNumbers('1011', '1');
              assertBox(await phone.submitNumbers(), 'error', [FAILED[engineName]]);
              assert.equal(await phone.isShown(card.section), false);
            });
          } finally {
            await host.stop();
          }
        });
      }
    });

    describe('when the worker is held up', () => {
      const slowHost = slowHostExecutable();
      let host;
      before(async () => { if (slowHost) host = await CardHost.start(slowHost, PORTS[engineName].slow); });
      after(async () => { await host?.stop(); });

      test('both cards show the time-out', { skip: !slowHost && 'RINGTALLY_SLOW_HOST is not set' }, async () => {
        const phones = [];
        try {
          for (const card of CARDS) phones.push(await openPhone(engine, `${host.base}${card.path}`, PHONE_SIZES[1]));
          for (const phone of phones) await phone.enterNumbers('1011', '1');
          // Three look-ups of 9999 hold the one worker for 33 s; the phones'
          // requests queue behind them and run out of time in the server.
          const holders = [1, 2, 3].map(() => host.post('fetch_card_names', '9999', '1'));
          for (const phone of phones) {
            await phone.armBox('#info-box');
            await phone.tap('#submit-numbers-btn');
          }
          for (const phone of phones) {
            assertBox(await phone.boxWritten('#info-box', 40000), 'error', ['Error: Request timeout']);
            assert.deepEqual(await phone.errors(), []);
          }
          await phones[0].screenshot('placing-timeout');
          for (const holder of await Promise.all(holders)) assert.equal(holder.status, 408);
        } finally {
          for (const phone of phones) await phone.close();
        }
      });
    });
  });
}
