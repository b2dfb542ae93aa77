// The behaviour both phone cards share. A card page calls cardPage once with
// what is its own:
//   name: the id stem of its entry section, input and button ("placing")
//   namesPath: where the names of a contestant and class are asked for
//   savePath: where the entry is saved
//   isValid(text): whether the trimmed entry may be sent
//   invalidMessage: shown when it may not
//   extraLines(parts): lines shown under the two names, from the names reply
//   judgesCode (optional): true when the card must send the judges' code;
//     it is asked for once and kept in the browser for the session
var cardPage = (function () {
  'use strict';

  // Fields of a request or reply are separated by the unit separator.
  var SEPARATOR = '\u001f';

  function isCardNumber(text) {
    return /^[1-9][0-9]*$/.test(text);
  }

  // look: '' (neutral), 'success' or 'error'; lines are shown as text, one per line.
  function showBox(box, textElement, lines, look) {
    textElement.textContent = '';
    lines.forEach(function (line, index) {
      if (index > 0) textElement.appendChild(document.createElement('br'));
      textElement.appendChild(document.createTextNode(line));
    });
    box.className = look ? 'info-display ' + look : 'info-display';
  }

  function hideBox(box, textElement) {
    textElement.textContent = '';
    box.className = 'info-display hidden';
  }

  // The card server's answer to a phone over its request limit.
  var TOO_MANY_REQUESTS = 429;
  var TOO_MANY_MESSAGE = 'Too many requests. Wait a minute and try again.';

  // The card server's answer to a request without the right judges' code.
  var CODE_REFUSED = 403;
  var CODE_KEY = 'ringtally-judges-code';
  var CODE_MESSAGE = "Enter the judges' code from the contest office.";

  function failureMessage(error) {
    return 'Error: ' + (error instanceof Error ? error.message : String(error));
  }

  // The reason a refused write gives after "false" and the separator.
  function refusalLine(reply) {
    var parts = reply.split(SEPARATOR);
    return parts[0] === 'false' && parts.length > 1 && parts[1] !== '' ? parts[1] : 'Submission failed.';
  }

  // What a names reply with an empty name says about the numbers.
  function unknownNumberLines(contestantName, className) {
    var lines = [];
    if (contestantName === '') lines.push('There is no contestant with this number.');
    if (className === '') lines.push('There is no class with this number.');
    return lines;
  }

  // Resolves with the reply text of a 2xx answer; rejects with the server's
  // JSON `error` member (or "Request failed") otherwise, the status kept on
  // the error. `code`, when given, goes with the request as the judges' code.
  function postFields(path, fields, code) {
    var headers = { 'Content-Type': 'text/plain' };
    if (code) headers['X-Judges-Code'] = code;
    return fetch(path, {
      method: 'POST',
      headers: headers,
      body: fields.join(SEPARATOR),
      cache: 'no-store'
    }).then(function (response) {
      return response.text().then(function (text) {
        if (response.ok) return text;
        if (response.status === TOO_MANY_REQUESTS) throw new Error(TOO_MANY_MESSAGE);
        if (response.status === CODE_REFUSED) {
          var refused = new Error(CODE_MESSAGE);
          refused.codeRefused = true;
          throw refused;
        }
        var message = 'Request failed';
        try {
          var parsed = JSON.parse(text);
          if (parsed && typeof parsed.error === 'string' && parsed.error !== '') message = parsed.error;
        } catch (ignored) {
          // not JSON: keep the general message
        }
        throw new Error(message);
      });
    });
  }

  return function (card) {
    var contestantInput = document.getElementById('contestant-number-inp');
    var classInput = document.getElementById('class-number-inp');
    var entryInput = document.getElementById(card.name + '-inp');
    var entrySection = document.getElementById(card.name + '-section');
    var infoBox = document.getElementById('info-box');
    var infoText = document.getElementById('info-text');
    var successBox = document.getElementById('success-box');
    var successText = document.getElementById('success-text');
    var numbersSection = document.getElementById('numbers-section');
    var codeSection = document.getElementById('code-section');
    var codeInput = document.getElementById('judges-code-inp');
    var codeBox = document.getElementById('code-box');
    var codeText = document.getElementById('code-text');

    // The judges' code this browser keeps for the session, or ''.
    function storedCode() {
      if (!card.judgesCode) return '';
      try {
        return window.sessionStorage.getItem(CODE_KEY) || '';
      } catch (ignored) {
        return '';
      }
    }

    function keepCode(code) {
      try {
        if (code) window.sessionStorage.setItem(CODE_KEY, code);
        else window.sessionStorage.removeItem(CODE_KEY);
      } catch (ignored) {
        // storage refused: the code is asked for again on the next load
      }
    }
    var judgesCode = storedCode();

    // Shows the code step (with `message`, when given) or the numbers.
    function askForCode(message) {
      codeSection.classList.remove('hidden');
      numbersSection.classList.add('hidden');
      if (message) showBox(codeBox, codeText, [message], 'error');
      else hideBox(codeBox, codeText);
    }

    function submitCode() {
      var code = codeInput.value.trim();
      if (!/^[0-9]{6}$/.test(code)) {
        showBox(codeBox, codeText, ["The judges' code is 6 digits."], 'error');
        return;
      }
      judgesCode = code;
      keepCode(code);
      codeInput.value = '';
      hideBox(codeBox, codeText);
      codeSection.classList.add('hidden');
      numbersSection.classList.remove('hidden');
    }

    // A refusal for the code: the kept code is wrong, so it is asked for again.
    function codeRefused() {
      judgesCode = '';
      keepCode('');
      resetBelowNumbers();
      askForCode(CODE_MESSAGE);
    }

    // Raised whenever the numbers on screen stop matching a request in flight,
    // so that a late reply cannot show names (or a verdict) for other numbers.
    var generation = 0;
    // The generation of the entry request in flight, so a double tap sends once.
    var entryInFlight = -1;

    function resetBelowNumbers() {
      generation += 1;
      hideBox(infoBox, infoText);
      hideBox(successBox, successText);
      entryInput.value = '';
      entrySection.classList.add('hidden');
    }

    function submitNumbers() {
      resetBelowNumbers();
      var contestant = contestantInput.value.trim();
      var classNumber = classInput.value.trim();
      if (contestant === '' || classNumber === '') {
        showBox(infoBox, infoText, ['Please enter both numbers.'], 'error');
        return;
      }
      if (!isCardNumber(contestant) || !isCardNumber(classNumber)) {
        showBox(infoBox, infoText, ['Please enter a valid number.'], 'error');
        return;
      }
      var sent = generation;
      postFields(card.namesPath, [contestant, classNumber], judgesCode).then(function (reply) {
        if (sent !== generation) return;
        if (reply.indexOf('ERROR:') === 0) throw new Error(reply.slice(6));
        var parts = reply.split(SEPARATOR);
        var contestantName = parts[0];
        var className = parts.length > 1 ? parts[1] : '';
        if (contestantName === '' || className === '') {
          showBox(infoBox, infoText, unknownNumberLines(contestantName, className), 'error');
        } else if (contestantName === 'None') {
          showBox(infoBox, infoText, [className], 'error');
        } else {
          showBox(infoBox, infoText, [contestantName, className].concat(card.extraLines(parts)), '');
          entrySection.classList.remove('hidden');
        }
      }).catch(function (error) {
        if (sent !== generation) return;
        if (error.codeRefused) codeRefused();
        else showBox(infoBox, infoText, [failureMessage(error)], 'error');
      });
    }

    function submitEntry() {
      if (entryInFlight === generation) return;
      var contestant = contestantInput.value.trim();
      var classNumber = classInput.value.trim();
      var entry = entryInput.value.trim();
      if (!card.isValid(entry)) {
        showBox(successBox, successText, [card.invalidMessage], 'error');
        return;
      }
      var sent = generation;
      entryInFlight = sent;
      postFields(card.savePath, [contestant, classNumber, entry], judgesCode).then(function (reply) {
        if (sent !== generation) return;
        if (reply === 'true') showBox(successBox, successText, ['Submitted.'], 'success');
        else showBox(successBox, successText, [refusalLine(reply)], 'error');
      }).catch(function (error) {
        if (sent !== generation) return;
        if (error.codeRefused) codeRefused();
        else showBox(successBox, successText, [failureMessage(error)], 'error');
      }).then(function () {
        if (entryInFlight === sent) entryInFlight = -1;
      });
    }

    // Touching a number after the names are shown starts over, so an entry
    // only goes out for the numbers whose names are on the screen.
    function onNumberFocus(event) {
      if (entrySection.classList.contains('hidden')) return;
      event.target.value = '';
      resetBelowNumbers();
    }

    // Typing a different number makes a reply still on its way stale, and
    // hides names that no longer match the numbers.
    function onNumberInput() {
      if (entrySection.classList.contains('hidden')) {
        generation += 1;
      } else {
        resetBelowNumbers();
      }
    }

    contestantInput.addEventListener('focus', onNumberFocus);
    classInput.addEventListener('focus', onNumberFocus);
    contestantInput.addEventListener('input', onNumberInput);
    classInput.addEventListener('input', onNumberInput);
    document.getElementById('submit-numbers-btn').addEventListener('click', submitNumbers);
    document.getElementById('submit-' + card.name + '-btn').addEventListener('click', submitEntry);
    if (card.judgesCode) {
      document.getElementById('submit-code-btn').addEventListener('click', submitCode);
      if (judgesCode === '') askForCode('');
    }
  };
}());
