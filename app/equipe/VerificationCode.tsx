// The owner checks a collaborator's code by hand.
import { useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { verifierCode } from './actions';
import { definirMessageEquipe } from './equipe';

export function VerificationCode() {
  const [code, setCode] = useState('');
  const valider = async () => {
    const r = await verifierCode(code);
    definirMessageEquipe(r.message);
    if (r.ok) setCode('');
  };
  return (
    <section className="v-carte e-carte" aria-labelledby="equipe-verifier">
      <h2 id="equipe-verifier">Vérifier un code d'invitation (15 minutes)</h2>
      <form
        className="v-rangee"
        onSubmit={(e) => {
          e.preventDefault();
          void valider();
        }}
      >
        <input
          className="v-saisie"
          style={{ maxWidth: 200 }}
          aria-label="Code d'invitation à vérifier"
          placeholder="Code à 6 chiffres"
          inputMode="numeric"
          value={code}
          onChange={(e) => setCode(e.target.value.replace(/\D+/g, '').slice(0, 6))}
        />
        <Bouton type="submit">Valider l'invitation</Bouton>
      </form>
    </section>
  );
}
