object A: TA
  object B: TB
    object C: TC
      Caption = 'x
    end
  end
end
