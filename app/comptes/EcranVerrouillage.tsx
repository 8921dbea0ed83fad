// Lock screen: pick an account, type its 6-digit PIN (keyboard or keypad), unlock.
import { useLayoutEffect, useRef, useState, type FormEvent } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { TitreAjuste } from '../commun/ui/TitreAjuste';
import { appliquerTheme, lireTheme } from '../donnees/apparence';
import type { Compte } from './compte';
import { hacherSecret } from './identifiants';
import {
  RAISON_PAR_DEFAUT,
  comptesProposes,
  identifiantInitial,
  nettoyerPin,
  statutPin,
  verifierDeverrouillage,
} from './session';

interface Props {
  comptes: Compte[];
  raison: string;
  onDeverrouille: (compte: Compte) => void;
  onSecondaire: () => void;
}

const TOUCHES = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

export function EcranVerrouillage({ comptes, raison, onDeverrouille, onSecondaire }: Props) {
  const proposes = comptesProposes(comptes);
  const liste = proposes.length > 1;
  const [identifiant, setIdentifiant] = useState(() => identifiantInitial(comptes));
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [pinErrone, setPinErrone] = useState(false);
  const [verification, setVerification] = useState(false);
  const champPin = useRef<HTMLInputElement>(null);

  // Before the first paint: the PIN can be typed from the moment the screen shows.
  useLayoutEffect(() => {
    appliquerTheme(lireTheme());
    champPin.current?.focus();
  }, []);

  const changerPin = (valeur: string) => {
    if (verification) return;
    setPin(nettoyerPin(valeur));
    setErreur('');
    setPinErrone(false);
  };

  const deverrouiller = async (e?: FormEvent) => {
    e?.preventDefault();
    if (verification) return;
    setVerification(true);
    try {
      const r = await verifierDeverrouillage(identifiant, pin, comptes, (p, sel) => hacherSecret(p, sel));
      if (r.ok) {
        setErreur('');
        onDeverrouille(r.compte);
        return;
      }
      setErreur(r.message);
      if (r.pinErrone) {
        setPinErrone(true);
        setPin('');
        champPin.current?.focus();
      }
    } finally {
      setVerification(false);
    }
  };

  const touche = (chiffre: string) => {
    if (verification || pin.length >= 6) return;
    changerPin(pin + chiffre);
  };
  const effacer = () => {
    if (verification) return;
    changerPin(pin.slice(0, -1));
  };

  return (
    <main className="v-centre">
      <form className="v-carte v-verrou" onSubmit={deverrouiller} aria-label="Déverrouillage" noValidate>
        <img className="v-verrou__logo" src="icones/application.svg" alt="" width={58} height={58} />
        <h1 className="v-verrou__nom">
          <TitreAjuste texte={produit.nom} max={20} min={13.5} />
        </h1>
        <p className="v-doux v-verrou__raison">{raison || RAISON_PAR_DEFAUT}</p>

        <div className="v-champ">
          <label className="v-champ__libelle" htmlFor="verrou-compte">
            Compte *
          </label>
          {liste ? (
            <select
              id="verrou-compte"
              className="v-saisie"
              value={identifiant}
              onChange={(e) => {
                setIdentifiant(e.target.value);
                setErreur('');
              }}
            >
              {proposes.map((c) => (
                <option key={c.id} value={c.identifiant}>{`${c.nom_complet} (${c.identifiant})`}</option>
              ))}
            </select>
          ) : (
            <input
              id="verrou-compte"
              className="v-saisie"
              type="text"
              autoComplete="username"
              autoCapitalize="none"
              spellCheck={false}
              value={identifiant}
              onChange={(e) => {
                setIdentifiant(e.target.value);
                setErreur('');
              }}
            />
          )}
        </div>

        <div className="v-champ">
          <label className="v-champ__libelle" htmlFor="verrou-pin">
            Code PIN (6 chiffres) *
          </label>
          <input
            id="verrou-pin"
            ref={champPin}
            className="v-saisie v-saisie--pin"
            type="password"
            inputMode="numeric"
            autoComplete="off"
            maxLength={6}
            placeholder="••••••"
            value={pin}
            readOnly={verification}
            onChange={(e) => changerPin(e.target.value)}
            aria-describedby="verrou-statut"
          />
          <div
            className={`v-points${pinErrone ? ' v-points--errone' : ''}`}
            aria-hidden="true"
            data-testid="points-pin"
          >
            {Array.from({ length: 6 }, (_, i) => (
              <span key={i} className={i < pin.length ? 'v-point v-point--plein' : 'v-point'} />
            ))}
          </div>
          <p
            id="verrou-statut"
            className={`v-statut-pin${pinErrone ? ' v-statut-pin--errone' : ''}`}
            aria-live="polite"
          >
            {statutPin(pin.length, verification, pinErrone)}
          </p>
        </div>

        <div className="v-clavier" role="group" aria-label="Clavier numérique PIN">
          {TOUCHES.map((t) => (
            <button
              key={t}
              type="button"
              className="v-clavier__touche"
              onClick={() => touche(t)}
              disabled={verification}
            >
              {t}
            </button>
          ))}
          <button
            type="button"
            className="v-clavier__touche v-clavier__touche--action"
            aria-label="Effacer le dernier chiffre"
            onClick={effacer}
            disabled={verification}
          >
            Effacer
          </button>
          <button type="button" className="v-clavier__touche" onClick={() => touche('0')} disabled={verification}>
            0
          </button>
          <button
            type="button"
            className="v-clavier__touche v-clavier__touche--ok"
            onClick={() => void deverrouiller()}
            disabled={verification || pin.length !== 6}
          >
            OK
          </button>
        </div>

        {erreur && (
          <p className="v-message v-message--erreur" role="alert">
            {erreur}
          </p>
        )}

        <Bouton type="submit" variante="primaire" icone="cadenas" pleineLargeur disabled={verification}>
          {verification ? 'Vérification...' : "Déverrouiller l'application"}
        </Bouton>
        <Bouton variante="discret" icone="equipe" pleineLargeur onClick={onSecondaire}>
          Rejoindre mon équipe
        </Bouton>
      </form>
    </main>
  );
}
