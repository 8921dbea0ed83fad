// The evaluation of one module: five questions of three options each, marked out of 20.
import { useEffect, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import type { Module } from '../donnees/types';
import { MESSAGE_INCOMPLET, NOMBRE_QUESTIONS, NOTE_MAX, corriger, type Correction } from './notation';
import { questionsEvaluation } from './questions';

interface Props {
  module: Module;
  /** Opens the exam paper (to read or print). */
  ouvrirSujet: () => void;
  /** A complete set of answers was marked; the form closes once this resolves. */
  surCorrection: (correction: Correction) => Promise<void>;
  onFermer: () => void;
  /** Lets the shell's back action close the form. */
  signalerRetour: (fermer: () => void) => () => void;
  /** Changes when an overlay opened over the form has closed: the form takes the back action again. */
  jetonRetour: number;
}

export function FormulaireEvaluation({
  module,
  ouvrirSujet,
  surCorrection,
  onFermer,
  signalerRetour,
  jetonRetour,
}: Props) {
  const questions = questionsEvaluation(module);
  const [reponses, setReponses] = useState<(number | undefined)[]>([]);
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  const titre = `Évaluation vérifiée — ${module.nom} (notée sur ${NOTE_MAX})`;

  useEffect(() => signalerRetour(onFermer), [signalerRetour, onFermer, jetonRetour]);

  const valider = async () => {
    const correction = corriger(questions, reponses);
    if (!correction.complete) {
      setErreur(MESSAGE_INCOMPLET);
      return;
    }
    setEnCours(true);
    try {
      await surCorrection(correction);
    } finally {
      setEnCours(false);
    }
  };

  return (
    <Dialogue ouvert nom={titre} titre={titre} onFermer={onFermer} largeur={760}>
      <div className="f-evaluation">
        <div>
          <Bouton icone="imprimer" onClick={ouvrirSujet}>
            Sujet PDF / Imprimer
          </Bouton>
        </div>
        {questions.map((q, i) => (
          <fieldset key={q.id} className="f-question">
            <legend>
              Question {i + 1}/{NOMBRE_QUESTIONS} — {q.enonce}
            </legend>
            {q.options.map((o, j) => (
              <label key={j} className="f-option">
                <input
                  type="radio"
                  name={`${module.id}-${q.id}`}
                  checked={reponses[i] === j}
                  onChange={() => {
                    setErreur('');
                    setReponses((r) => {
                      const suite = [...r];
                      suite[i] = j;
                      return suite;
                    });
                  }}
                />
                <span>{o}</span>
              </label>
            ))}
          </fieldset>
        ))}
        {erreur && (
          <p className="v-message v-message--erreur" role="alert">
            {erreur}
          </p>
        )}
        {/* Kept in view at the bottom of the dialog however far the questions scroll. */}
        <div className="f-evaluation__actions">
          <Bouton onClick={onFermer}>Annuler</Bouton>
          <Bouton variante="primaire" disabled={enCours} onClick={valider}>
            Corriger et noter (/{NOTE_MAX})
          </Bouton>
        </div>
      </div>
    </Dialogue>
  );
}
