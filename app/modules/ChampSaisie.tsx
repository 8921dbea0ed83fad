// One form field: the frame (short label, "?" marker, hint line, error) around the
// control suited to the field's kind. The date field draws its own frame.
import { useState, type CSSProperties } from 'react';
import type { Champ } from '../donnees/types';
import { ChampDate } from './ChampDate';
import {
  afficherSaisieNumerique,
  controleSaisieNumerique,
  estChampTelephone,
  formaterValeur,
  lireSaisieNumerique,
  texteSur,
} from '../donnees/format';
import type { PresentationChamp } from '../donnees/libelles';
import type { AgencementChamp, ColonneTelephone } from './agencement';

interface Props {
  champ: Champ;
  presentation: PresentationChamp;
  agencement?: AgencementChamp;
  colonneTelephone?: ColonneTelephone;
  valeur: unknown;
  erreur?: string;
  devise: string;
  surChangement: (valeur: unknown) => void;
  style?: CSSProperties;
}

const NOMBRES = new Set(['entier', 'decimal', 'montant']);
// Texts that are on their way to a number ("-", "-0", "12,") stay as typed while the input has the focus.
const EN_COURS = /^-?$|^-0+$|^-?\d*[.,]\d*$/;
const EN_COURS_ENTIER = /^-0*$/;

function SaisieNombre({
  id,
  type,
  valeur,
  placeholder,
  titre,
  invalide,
  decrit,
  surChangement,
  surRefus,
}: {
  id: string;
  type: string;
  valeur: unknown;
  placeholder: string;
  titre: string;
  invalide: boolean;
  decrit?: string;
  surChangement: (v: number | '') => void;
  /** A typed text refused (too many digits to be held exactly), or null once typing is accepted again. */
  surRefus: (message: string | null) => void;
}) {
  const [focus, setFocus] = useState(false);
  const [brut, setBrut] = useState('');
  const decimal = type === 'decimal';
  let texte = afficherSaisieNumerique(valeur, type, focus);
  if (
    focus &&
    (decimal ? EN_COURS : EN_COURS_ENTIER).test(brut) &&
    lireSaisieNumerique(brut, decimal) === (valeur === undefined || valeur === null ? '' : valeur)
  ) {
    texte = brut;
  }
  return (
    <input
      id={id}
      name={id}
      className={`v-saisie m-saisie m-saisie--nombre${invalide ? ' m-saisie--erreur' : ''}`}
      type="text"
      inputMode={decimal ? 'decimal' : 'numeric'}
      autoComplete="off"
      placeholder={placeholder}
      title={titre}
      value={texte}
      aria-invalid={invalide || undefined}
      aria-describedby={decrit}
      onFocus={() => {
        setFocus(true);
        setBrut('');
      }}
      onBlur={() => {
        setFocus(false);
        surRefus(null);
      }}
      onChange={(e) => {
        // Beyond 15 significant digits a number is no longer exact: the keystroke is refused
        // and the field keeps the value it had, which is also what it shows.
        const refus = controleSaisieNumerique(e.target.value);
        surRefus(refus);
        if (refus) return;
        setBrut(e.target.value);
        surChangement(lireSaisieNumerique(e.target.value, decimal));
      }}
    />
  );
}

export function ChampSaisie({
  champ,
  presentation: p,
  agencement,
  colonneTelephone = 'full',
  valeur,
  erreur,
  devise,
  surChangement,
  style,
}: Props) {
  const id = champ.cle;
  const idErreur = `${id}-erreur`;
  const idAide = `${id}-aide`;
  const [refus, setRefus] = useState<string | null>(null);
  if (champ.type === 'date') {
    return (
      <ChampDate
        cle={id}
        libelle={p.labelComplet}
        libelleCourt={p.label}
        valeur={texteSur(valeur)}
        obligatoire={champ.obligatoire}
        erreurFormulaire={erreur}
        pourcentage={agencement?.pourcentage}
        profil={agencement?.profil}
        ligne={agencement?.ligneIndex}
        colonneTelephone={colonneTelephone}
        surChangement={(t) => surChangement(t)}
        style={style}
      />
    );
  }
  const texte = texteSur(valeur);
  const idRefus = `${id}-refus`;
  const decrit = [erreur ? idErreur : '', refus ? idRefus : '', idAide].filter(Boolean).join(' ');
  let controle;
  if (champ.type === 'calcule') {
    controle = (
      <input
        id={id}
        className="v-saisie m-saisie m-saisie--calcule"
        type="text"
        readOnly
        tabIndex={-1}
        value={formaterValeur(champ, valeur, devise)}
        title={p.hint}
        aria-describedby={idAide}
      />
    );
  } else if (champ.type === 'select' || champ.type === 'statut') {
    const options = [...(champ.options ?? [])];
    // A value that came from a sample, an import or sync stays selectable.
    if (texte !== '' && !options.includes(texte)) options.push(texte);
    controle = (
      <select
        id={id}
        name={id}
        className={`v-saisie m-saisie${erreur ? ' m-saisie--erreur' : ''}`}
        value={texte}
        title={p.hint}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        onChange={(e) => surChangement(e.target.value)}
      >
        <option value="">Sélectionner...</option>
        {options.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
    );
  } else if (champ.type === 'textarea') {
    controle = (
      <textarea
        id={id}
        name={id}
        className={`v-saisie m-saisie m-saisie--zone${erreur ? ' m-saisie--erreur' : ''}`}
        rows={3}
        value={texte}
        placeholder={p.placeholder}
        title={p.hint}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        onChange={(e) => surChangement(e.target.value)}
      />
    );
  } else if (NOMBRES.has(champ.type)) {
    controle = (
      <SaisieNombre
        id={id}
        type={champ.type}
        valeur={valeur}
        placeholder={p.placeholder}
        titre={p.hint}
        invalide={Boolean(erreur || refus)}
        decrit={decrit}
        surChangement={surChangement}
        surRefus={setRefus}
      />
    );
  } else {
    const tel = estChampTelephone(champ.cle);
    controle = (
      <input
        id={id}
        name={id}
        className={`v-saisie m-saisie${champ.auto ? ' m-saisie--auto' : ''}${erreur ? ' m-saisie--erreur' : ''}`}
        type={tel ? 'tel' : 'text'}
        inputMode={tel ? 'tel' : undefined}
        autoComplete="off"
        value={texte}
        placeholder={p.placeholder}
        title={p.hint}
        aria-invalid={erreur ? true : undefined}
        aria-describedby={decrit}
        onChange={(e) => surChangement(e.target.value)}
      />
    );
  }
  return (
    <div className={`m-champ m-tel-${colonneTelephone}`} style={style} data-profil={agencement?.profil}>
      <div className="m-champ__tete">
        <label className="m-champ__libelle" htmlFor={id} title={p.tooltip}>
          {p.label}
          {champ.obligatoire && (
            <span className="m-requis" aria-hidden="true">
              {' '}
              *
            </span>
          )}
        </label>
        <span className="m-aide" title={p.hint} aria-hidden="true">
          ?
        </span>
      </div>
      {controle}
      <p className="m-champ__aide" id={idAide}>
        {p.hint}
      </p>
      {refus && (
        <p className="m-champ__erreur" id={idRefus} role="alert">
          {refus}
        </p>
      )}
      {erreur && (
        <p className="m-champ__erreur" id={idErreur} role="alert">
          {erreur}
        </p>
      )}
    </div>
  );
}
